// The road of --scanner: a scanner program started per source file, where
// this build of the host starts programs (scanner_program_road.cpp on POSIX
// systems; windows_scanner_program_road.cpp refuses it).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/scan_road.h"

namespace velmir::host {

// Why scanner cannot be run, if it cannot. Its check of the rule file
// (check_rule_file in rule_check.h) comes after.
host_status scanner_program_problem(const std::string& scanner);

// Only after scanner_program_problem found none.
std::unique_ptr<scan_road> make_scanner_program_road(const std::string& scanner, const std::string& rules,
                                                     const std::vector<std::string>& sources,
                                                     std::string capture_dir, std::string alias_dir, int width);

}  // namespace velmir::host
