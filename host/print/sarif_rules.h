// The rules of a SARIF log, as the messages of the hits describe them. The
// scanner writes each hit's text as "NAME,DESCRIPTION. Fix: FIX"; both
// roads give the host only that text, so the rules come from it and are
// the same on both.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmir::host {

struct rule_text {
  std::string_view id;                  // up to the first ","
  std::string_view description;         // behind it, up to the last ". Fix: "
  std::optional<std::string_view> fix;  // behind that; none in a text without it (one cut short)
};

// A description may itself hold ". Fix: ", and a fix, read from a rule file
// field that ends at ";", rarely does: so the text is split at the last one.
// A text without "," describes itself.
rule_text split_rule_text(std::string_view text);

struct sarif_rule {
  std::string id;
  std::string description;
  std::optional<std::string> fix;
};

// The rules in the order of their first hit, so that a result's index is
// known when it is written. A rule is described by its first hit's text.
class sarif_rule_list {
 public:
  // The rule's index, adding it at its first hit.
  std::size_t index_of(std::string_view text);
  const std::vector<sarif_rule>& rules() const { return rules_; }

 private:
  std::vector<sarif_rule> rules_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace velmir::host
