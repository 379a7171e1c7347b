// A document's hits from the real scanner and filter code, as the ranges
// an editor shows: the scanner's text mode (CRs dropped, byte 26 ending the
// text) and its true line numbers must land on the document's own places.
#include <gtest/gtest.h>

#include "lsp/diagnostics.h"
#include "lsp/json_rpc.h"
#include "lsp/document_hits.h"
#include "support/rule_file.h"
#include "support/scratch_dir.h"

namespace velmir::test {
namespace {

using namespace velmir::lsp;

struct shown_range {
  std::int64_t line, start, end;  // end on the same line
};

struct hits_case {
  const char* name;
  std::string text;
  std::vector<shown_range> ranges;  // in UTF-16
};

std::string lines_then(std::size_t count, const std::string& last) { return std::string(count, '\n') + last; }

const hits_case hits_cases[] = {
    {"plain", "x = strcpy(a);", {{0, 4, 11}}},
    {"two on a line, in column order", "strcpy(strcpy(", {{0, 0, 7}, {0, 7, 14}}},
    {"a CR before the hit shifts the scanner's column", "x\r\r = strcpy(a);", {{2, 3, 10}}},
    {"CR LF lines", "a\r\nb\r\nx strcpy(\r\n", {{2, 2, 9}}},
    {"a two-byte letter before the hit", "\xC3\xA9 strcpy(", {{0, 2, 9}}},
    {"a four-byte letter before the hit", "\xF0\x9F\x98\x80strcpy(", {{0, 2, 9}}},
    {"a byte that is not UTF-8 before the hit", "\xFF strcpy(", {{0, 2, 9}}},
    {"byte 26 ends the text", "strcpy(\n\x1a strcpy(", {{0, 0, 7}}},
    {"past line 32767 the true line", lines_then(40000, "strcpy("), {{40000, 0, 7}}},
    {"past line 65535 the true line", lines_then(70000, "  strcpy("), {{70000, 2, 9}}},
};

class DocumentHits : public testing::TestWithParam<hits_case> {};

TEST_P(DocumentHits, LandOnTheDocumentsOwnPlaces) {
  scratch_dir dir;
  const std::string rules_path = dir.write("rules.ini", rule_file_with_apis("strcpy(=1;copies;use snprintf\n"));
  const velmir::rule_run rules = velmir::rule_run::load(rules_path.c_str());
  ASSERT_TRUE(rules.loaded());
  const hits_case& c = GetParam();
  const document_scan scan = scan_document(rules, "doc.c", c.text);
  ASSERT_FALSE(scan.failed);
  const json shown = json::parse(diagnostics_json(c.text, scan, position_encoding::utf16));
  ASSERT_EQ(shown.size(), c.ranges.size()) << shown.dump();
  for (std::size_t i = 0; i < c.ranges.size(); ++i) {
    const json& range = shown[i]["range"];
    EXPECT_EQ(range["start"]["line"], c.ranges[i].line);
    EXPECT_EQ(range["end"]["line"], c.ranges[i].line);
    EXPECT_EQ(range["start"]["character"], c.ranges[i].start);
    EXPECT_EQ(range["end"]["character"], c.ranges[i].end);
    EXPECT_EQ(shown[i]["code"], "strcpy(");
    EXPECT_EQ(shown[i]["message"], "strcpy(,copies. Fix: use snprintf");
    EXPECT_EQ(shown[i]["severity"], 2);
    EXPECT_EQ(shown[i]["source"], "velmir");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentHits, testing::ValuesIn(hits_cases),
                         [](const testing::TestParamInfo<hits_case>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// The filter cuts a report line at 132 characters, counting the name the
// scanner was given: the message must read as the host prints it.
TEST(DocumentHitsText, ALongRuleTextIsCutAsTheFilterCutsIt) {
  scratch_dir dir;
  const std::string rules_path =
      dir.write("rules.ini", rule_file_with_apis("gets(=1;" + std::string(200, 't') + ";fix\n"));
  const velmir::rule_run rules = velmir::rule_run::load(rules_path.c_str());
  const document_scan scan = scan_document(rules, "d.c", "gets(");
  ASSERT_EQ(scan.hits.size(), 1u);
  // "=d.c~1~1~" is 9 characters of the 125 kept.
  EXPECT_EQ(scan.hits[0].text, "gets(," + std::string(125 - 9 - 6, 't') + "......");
}

// The filter ends a text at its first "~": the message shows what it
// posts, as the host's gnu form does, while the code, the range and the
// allow markers go by the whole rule, as the host's gate does.
TEST(DocumentHitsText, ARuleWithASeparatorKeepsItsWholeName) {
  scratch_dir dir;
  const std::string rules_path = dir.write("rules.ini", rule_file_with_apis("~x(=1;a~b;c\n"));
  const velmir::rule_run rules = velmir::rule_run::load(rules_path.c_str());
  const std::string text = "~x(1);\n~x(2); // velmir: allow \"~x(\"\n~x(3); // velmir: allow \"x(\"\n";
  const document_scan scan = scan_document(rules, "d.c", text);
  const json shown = json::parse(diagnostics_json(text, scan, position_encoding::utf16));
  ASSERT_EQ(shown.size(), 2u) << shown.dump();
  EXPECT_EQ(shown[0]["code"], "~x(");
  EXPECT_EQ(shown[0]["range"]["end"]["character"], 3);
  EXPECT_EQ(shown[0]["message"], "x(,a");
  EXPECT_EQ(shown[1]["range"]["start"]["line"], 2);
}

}  // namespace
}  // namespace velmir::test
