// The hits of one document's text, as velmir-host shows them: the text is
// scanned in memory, and the scanner's report goes through the output
// filter's own reading (filter/), so that every message reads exactly as
// the host prints it after "warning: ", and the hits that an inline
// suppression holds back are dropped as the host drops them. Lines and
// columns are the scanner's true ones, also past the filter's 16-bit numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/rule_run.h"

namespace velmir::lsp {

struct document_hit {
  std::int64_t line;    // from 1, of the scanner's text
  std::int64_t column;  // from 1, in bytes of the scanner's text
  std::string text;     // NAME,TEXT. Fix: FIX, cut as the filter cuts it
  // The message with the "~" and all behind it, where the filter's text
  // ends at one; empty where the text is whole.
  std::string whole_text = {};

  // The rule's name, description and fix, as the scanner wrote them.
  const std::string& whole() const { return whole_text.empty() ? text : whole_text; }
};

struct document_scan {
  std::vector<document_hit> hits;
  std::vector<std::string> notes;  // the scanner's other lines, such as its rule-file error
  bool failed = false;             // the scan ran out of memory: the hits are incomplete
};

// `name` is what the report calls the document; the filter's cut of a long
// report line counts it, as it counts the path velmir-host names.
document_scan scan_document(const velmir::rule_run& rules, const std::string& name, std::string_view text);

}  // namespace velmir::lsp
