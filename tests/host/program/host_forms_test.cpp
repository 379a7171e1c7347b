// The report forms that CI services and review tools read (github,
// gitlab, checkstyle, junit), each read back by a reader of its kind
// (tests/host/program/read_report.py), and --output, which writes several forms in
// one run.
#include <nlohmann/json.hpp>

#include <map>
#include <set>

#include "program/host_program_fixture.h"
#include "print/sarif_check.h"
#include "support/rule_file.h"

namespace velmir::test {
namespace {

// A path with "," ":" "%" and blanks; a rule text with "%", markup,
// quotes, a byte 1 and a byte that is not UTF-8; two identical hit lines.
const std::string hostile_path = "d,i:r%s p/f 1.c";
const std::string hostile_rules = rule_file_with_apis("strcpy(=x;100% <b>\"bad\" & 'q'\x01 caf\xe9;use </b>strlcpy\n");
const std::string hit_line = "  strcpy(a,b);\n";

class HostForms : public HostProgram {
 protected:
  HostForms() {
    write_file(in_tree("rules.ini"), hostile_rules);
    write_file(in_tree(hostile_path), "a\n" + hit_line + "b\n" + hit_line);
    write_file(in_tree("ok.c"), "nothing here\n");
  }

  // The report read back by its reader, as JSON (see read_report.py); a
  // report that it refuses is a failure and reads as empty.
  nlohmann::json read_back(const std::string& form, const std::string& report) {
    const std::string saved = work / "report";
    write_file(saved, report);
    run_options options;
    options.stdin_path = saved;
    const program_result read =
        run_program({PYTHON, std::string(SOURCE_TREE) + "/tests/host/program/read_report.py", form}, options);
    EXPECT_EQ(read.exit_status, 0) << form << ": " << read.err << "\n" << report;
    if (read.exit_status != 0) return {{"findings", nlohmann::json::array()}, {"fingerprints", nlohmann::json::array()}, {"passing", 0}};
    return nlohmann::json::parse(read.out);
  }

  nlohmann::json run_and_read(const std::string& form, const std::vector<std::string>& paths, int status) {
    std::vector<std::string> arguments = {"--format", form, "rules.ini"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    const program_result result = host(arguments);
    EXPECT_EQ(result.exit_status, status) << form << ": " << result.err;
    last = result;
    return read_back(form, result.out);
  }

  program_result last;
};

// What a reader sees: JSON and XML replace the byte that is not UTF-8, and
// XML cannot hold the byte 1.
const std::string message_in_json = "strcpy(,100% <b>\"bad\" & 'q'\x01 caf\xef\xbf\xbd. Fix: use </b>strlcpy";
const std::string message_in_xml = "strcpy(,100% <b>\"bad\" & 'q' caf\xef\xbf\xbd. Fix: use </b>strlcpy";

struct form_case {
  const char* form;
  std::string path;  // as the form names the file
  const char* rule;
  std::string message;
  bool has_column;
};

const form_case form_cases[] = {
    {"github", hostile_path, "strcpy(", message_in_json, true},
    {"gitlab", hostile_path, "strcpy(", message_in_json, false},
    {"checkstyle", "./" + hostile_path, "velmir.APIS.strcpy(", message_in_xml, true},
    {"junit", "./" + hostile_path, "velmir.APIS.strcpy(", message_in_xml, false},
};

TEST_F(HostForms, EachFormReadsBackWithEveryHitWhole) {
  for (const form_case& test : form_cases) {
    const nlohmann::json report = run_and_read(test.form, {"."}, 1);
    const nlohmann::json& findings = report["findings"];
    ASSERT_EQ(findings.size(), 2u) << test.form << ": " << report;
    for (std::size_t at = 0; at < 2; ++at) {
      const nlohmann::json& finding = findings[at];
      EXPECT_EQ(finding["path"], test.path) << test.form;
      EXPECT_EQ(finding["line"], at == 0 ? 2 : 4) << test.form;
      if (test.has_column) {
        EXPECT_EQ(finding["column"], 3) << test.form;
      }
      EXPECT_EQ(finding["rule"], test.rule) << test.form;
      EXPECT_EQ(finding["message"], test.message) << test.form;
      EXPECT_EQ(finding["severity"], "warning") << test.form;
    }
  }
}

TEST_F(HostForms, WithoutHitsEachFormIsStillWhatItsReaderTakes) {
  for (const form_case& test : form_cases) {
    const nlohmann::json report = run_and_read(test.form, {"ok.c"}, 0);
    EXPECT_EQ(report["findings"].size(), 0u) << test.form << ": " << report;
    EXPECT_EQ(report["passing"], std::string(test.form) == "junit" ? 1 : 0) << test.form;
    EXPECT_EQ(last.err, "") << test.form;
  }
  EXPECT_EQ(host({"--format", "gitlab", "rules.ini", "ok.c"}).out, "[]\n");
}

// A file that cannot be checked is an error in the forms that have them;
// GitLab's report has none, so it goes to standard error.
TEST_F(HostForms, APlainTextIsAnErrorOfItsFile) {
  for (const form_case& test : form_cases) {
    const nlohmann::json report = run_and_read(test.form, {"missing.c"}, 2);
    if (std::string(test.form) == "gitlab") {
      EXPECT_EQ(report["findings"].size(), 0u);
      EXPECT_NE(last.err.find("missing.c: File not found!"), std::string::npos) << last.err;
      continue;
    }
    ASSERT_FALSE(report["findings"].empty()) << test.form;
    EXPECT_EQ(report["findings"][0]["message"], "File not found!") << test.form;
    for (const nlohmann::json& finding : report["findings"]) {
      EXPECT_EQ(finding["severity"], "error") << test.form;
      EXPECT_EQ(finding["path"], "missing.c") << test.form;
    }
  }
}

std::vector<std::string> fingerprints_of(const nlohmann::json& report) {
  return report["fingerprints"].get<std::vector<std::string>>();
}

// GitLab marks as new what has a fingerprint the target branch lacks: lines
// that move keep theirs, a line that changes gets a new one, and of two
// identical lines the one left keeps the first one's.
TEST_F(HostForms, GitlabFingerprintsFollowTheLinesTextNotItsPlace) {
  const std::vector<std::string> before = fingerprints_of(run_and_read("gitlab", {"."}, 1));
  ASSERT_EQ(before.size(), 2u);
  write_file(in_tree(hostile_path), "new\nlines\nabove\n" + hit_line + "\n\n" + "   " + hit_line);
  EXPECT_EQ(fingerprints_of(run_and_read("gitlab", {"."}, 1)), before);
  write_file(in_tree(hostile_path), "  strcpy(c,d);\n" + hit_line);
  const std::vector<std::string> changed = fingerprints_of(run_and_read("gitlab", {"."}, 1));
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(std::count(before.begin(), before.end(), changed[0]), 0);
  EXPECT_EQ(changed[1], before[0]);
}

TEST_F(HostForms, GitlabFingerprintsDifferByRuleAndPath) {
  write_file(in_tree("rules.ini"), rule_file_with_apis("strcpy(=x;a\nb)=x;b\n"));
  write_file(in_tree("copy.c"), hit_line);
  const std::vector<std::string> fingerprints = fingerprints_of(run_and_read("gitlab", {"."}, 1));
  EXPECT_EQ(fingerprints.size(), 6u);
  EXPECT_EQ(std::set<std::string>(fingerprints.begin(), fingerprints.end()).size(), 6u);
}

// Every form in one run: each file byte for byte what a run of its own
// form gives, standard output that of --format. The second run finds the
// first one's reports in the tree it walks and leaves them out.
TEST_F(HostForms, OutputWritesEachFormAsItsOwnRunWould) {
  const std::vector<std::pair<std::string, std::string>> outputs = {
      {"gnu", "reports/gnu.txt"},         {"json", "reports/hits.jsonl"}, {"sarif", "reports/velmir.sarif"},
      {"github", "reports/github.txt"},   {"gitlab", "gl-code-quality.json"},
      {"checkstyle", "reports/cs.xml"},   {"junit", "reports/junit.xml"},     {"html", "reports/velmir.html"},
  };
  std::filesystem::create_directories(in_tree("reports"));
  std::vector<std::string> arguments = {"--format", "json"};
  for (const auto& [form, file] : outputs) arguments.insert(arguments.end(), {"--output", form + ":" + file});
  arguments.insert(arguments.end(), {"rules.ini", "."});
  std::map<std::string, std::string> alone;
  for (const auto& [form, file] : outputs) alone[form] = host({"--format", form, "rules.ini", "."}).out;
  for (int run = 0; run < 2; ++run) {
    const program_result together = host(arguments);
    EXPECT_EQ(together.exit_status, 1) << together.err;
    EXPECT_EQ(together.out, alone["json"]);
    for (const auto& [form, file] : outputs) EXPECT_EQ(read_file(in_tree(file)), alone[form]) << form << ", run " << run;
  }
  EXPECT_EQ(sarif_problems(read_file(in_tree("reports/velmir.sarif"))), std::vector<std::string>());
  std::vector<std::string> left = entries_of(in_tree("reports"));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"cs.xml", "github.txt", "gnu.txt", "hits.jsonl", "junit.xml",
                                            "velmir.html", "velmir.sarif"}));
}

// A file is put in its place only at the end: a run that cannot check
// anything leaves the one already there, and one that cannot write a file
// checks nothing.
TEST_F(HostForms, AnOutputFileIsReplacedOnlyByAWholeReport) {
  write_file(in_tree("old.xml"), "old report\n");
  write_file(in_tree("bad.ini"), "[APIS]\n");
  const program_result bad_rules = host({"--output", "junit:old.xml", "bad.ini", "."});
  EXPECT_EQ(bad_rules.exit_status, 2);
  EXPECT_EQ(read_file(in_tree("old.xml")), "old report\n");

  const program_result no_folder = host({"--output", "junit:old.xml", "--output", "gitlab:no/such/gl.json", "rules.ini", "."});
  EXPECT_EQ(no_folder.exit_status, 2);
  EXPECT_EQ(no_folder.out, "");
  EXPECT_NE(no_folder.err.find("cannot write the report " + in_tree("no/such/gl.json").substr(tree().size() + 1)),
            std::string::npos)
      << no_folder.err;
  EXPECT_EQ(read_file(in_tree("old.xml")), "old report\n");
  std::vector<std::string> left = entries_of(tree());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bad.ini", "d,i:r%s p", "ok.c", "old.xml", "rules.ini"}));
}

// Only the first few annotations of a step show: the step's summary counts
// them all, with the text of each cell shown as typed.
TEST_F(HostForms, GithubSummaryCountsEveryHit) {
  const std::string summary = work / "summary.md";
  write_file(summary, "before\n");
  run_options options = in_the_tree();
  options.env.push_back("GITHUB_STEP_SUMMARY=" + summary);
  const program_result result = run_program({HOST_PROGRAM, "--format", "github", "rules.ini", "."}, options);
  EXPECT_EQ(result.exit_status, 1) << result.err;
  const std::string text = read_file(summary);
  EXPECT_EQ(text.rfind("before\n## velmir\n\n2 hits\n\n", 0), 0u) << text;
  EXPECT_NE(text.find("| strcpy\\( | 2 |\n"), std::string::npos) << text;
  EXPECT_NE(text.find("| d\\,i\\:r\\%s p\\/f 1\\.c | 2 | strcpy\\(\\,100\\% \\<b\\>\\\"bad\\\" \\& \\'q\\'  caf"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace velmir::test
