// A structural check of the SARIF 2.1.0 logs the host writes: the
// properties a code-scanning service needs, with their types and the
// references between them. The schema itself is not at hand, so this checks
// what the host emits, not all of SARIF.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmir::test {

// What is wrong with the log, one problem per entry; empty when nothing is.
std::vector<std::string> sarif_problems(const nlohmann::json& log);

// The problems of a log's text, a parse error among them.
std::vector<std::string> sarif_problems(const std::string& text);

}  // namespace velmir::test
