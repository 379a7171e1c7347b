// Several rule files as one: the entries of each section, file after file
// in the order given, so that the scanner loads one table from one file.
#pragma once

#include <string>
#include <vector>

#include "scanner/rules/rule_table.h"

namespace velmir::host {

// A rule file's text that loads to the entries of `tables`: section by
// section in load order, and within a section table after table, each in
// its own order.
std::string joined_rule_text(const std::vector<velmir::rule_table>& tables);

}  // namespace velmir::host
