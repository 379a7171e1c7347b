// Every engine the scanner has, by name, for the tests that run them side
// by side (the engines' agreement, the split scan): each the way a scan
// builds it, and in the engine tests also with the limits that send work
// down its other paths (hits held, bytes per library call) made tiny, and
// as the engine choice picks it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "scanner/engines/engine_choice.h"
#include "scanner/engines/hash_matcher.h"
#include "scanner/engines/plain_matcher.h"
#if VELMIR_HAVE_VECTORSCAN
#include "scanner/engines/vectorscan_matcher.h"
#endif

namespace velmir::test {

struct engine_maker {
  const char* name;
  std::function<std::unique_ptr<matcher>(const rule_table&, std::size_t source_size)> make;
  bool as_scans_build_it = true;  // false: tiny limits, or the choice among the others
};

inline const std::vector<engine_maker> engine_table = {
    {"plain", [](const rule_table& t, std::size_t) { return std::make_unique<plain_matcher>(t); }},
    {"hash", [](const rule_table& t, std::size_t) { return std::make_unique<hash_matcher>(t); }},
    {"hash holding 3 hits", [](const rule_table& t, std::size_t) { return std::make_unique<hash_matcher>(t, 3); },
     false},
#if VELMIR_HAVE_VECTORSCAN
    {"vectorscan", [](const rule_table& t, std::size_t) { return vectorscan_matcher::build(t); }},
    {"vectorscan in calls of 40 bytes", [](const rule_table& t, std::size_t) { return vectorscan_matcher::build(t, 40); },
     false},
    {"vectorscan holding 5 hits",
     [](const rule_table& t, std::size_t) { return vectorscan_matcher::build(t, max_scan_window, 5); }, false},
#endif
    {"chosen", [](const rule_table& t, std::size_t size) { return build_engine(engine_for(t, size), t); }, false},
};

}  // namespace velmir::test
