/*
 * Runs argument lists through parse_command_line, whose result holds either the options, a usage
 * error, or a request for help, the version or the list of rules. Tests of valid lines go mostly
 * through options_of and compare single fields, while a table of bad lines is checked by a piece
 * of each message. Two tests change environment variables, which the whole process shares, and
 * unset them again right after parsing.
 */
#include "host/options/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

namespace velmir::host {
namespace {

// A usage error is recorded as a failure with its message, but the test goes on with default
// options. Help, version and the rule list also come back as default options, without a failure,
// so tests of those look at the parse result itself.
host_options options_of(const std::vector<std::string>& arguments) {
  const parsed_command_line parsed = parse_command_line(arguments);
  if (const auto* error = std::get_if<usage_error>(&parsed)) ADD_FAILURE() << error->message;
  const auto* options = std::get_if<host_options>(&parsed);
  return options != nullptr ? *options : host_options{};
}

TEST(CommandLine, DefaultsWithRulesAndPaths) {
  const host_options options = options_of({"rules.ini", "a.c", "src"});
  EXPECT_EQ(options.format, output_format::gnu);
  EXPECT_EQ(options.color, color_mode::automatic);
  // 0 stands for no --jobs at all; it can't be mistaken for a given value, as the option takes 1
  // to 256 only.
  EXPECT_EQ(options.jobs, 0);
  EXPECT_TRUE(options.scanner.empty());
  EXPECT_TRUE(options.filter.empty());
  EXPECT_EQ(options.rules, "rules.ini");
  EXPECT_EQ(options.paths, (std::vector<std::string>{"a.c", "src"}));
}

TEST(CommandLine, OptionsWithSeparateOrJoinedValuesAnywhere) {
  // The first argument that is no option is the rule file, wherever it stands. A lone "-" is a
  // path, and after "--" even "--format" and "-x.c" are paths.
  const host_options options =
      options_of({"--format", "sarif", "rules.ini", "--color=never", "a.c", "--jobs=3",
                  "--scanner", "bin/velmir", "--filter=lib/f.so", "-", "--sarif-category", "lint/c", "--",
                  "--format", "-x.c"});
  EXPECT_EQ(options.format, output_format::sarif);
  EXPECT_EQ(options.sarif_category, "lint/c");
  EXPECT_EQ(options.color, color_mode::never);
  EXPECT_EQ(options.jobs, 3);
  EXPECT_EQ(options.scanner, "bin/velmir");
  EXPECT_EQ(options.filter, "lib/f.so");
  EXPECT_EQ(options.rules, "rules.ini");
  EXPECT_EQ(options.paths, (std::vector<std::string>{"a.c", "-", "--format", "-x.c"}));
}

TEST(CommandLine, TheGateOptions) {
  const host_options none = options_of({"r", "p"});
  // An empty string means the option was not given. That is unambiguous because an empty value on
  // the command line is a usage error.
  EXPECT_EQ(none.baseline, "");
  EXPECT_EQ(none.write_baseline, "");
  EXPECT_FALSE(none.summary);
  EXPECT_FALSE(none.report_unused_allows);
  const host_options all = options_of(
      {"--baseline", "old.txt", "r", "--write-baseline=new.txt", "p", "--summary", "--report-unused-allows"});
  EXPECT_EQ(all.baseline, "old.txt");
  EXPECT_EQ(all.write_baseline, "new.txt");
  EXPECT_TRUE(all.summary);
  EXPECT_TRUE(all.report_unused_allows);
  EXPECT_EQ(all.paths, std::vector<std::string>{"p"});
}

TEST(CommandLine, EachFormAndColorByName) {
  // Going through the table of names itself means that a form added there is tested too.
  for (const output_form_name& form : output_form_names)
    EXPECT_EQ(options_of({"--format", std::string(form.name), "r", "p"}).format, form.format) << form.name;
  EXPECT_EQ(options_of({"--color", "always", "r", "p"}).color, color_mode::always);
  EXPECT_EQ(options_of({"--color", "auto", "r", "p"}).color, color_mode::automatic);
  // 256 is the highest number accepted; 257 is among the usage errors below.
  EXPECT_EQ(options_of({"--jobs", "256", "r", "p"}).jobs, 256);
}

TEST(CommandLine, TheOptionsForCi) {
  const host_options options = options_of({"--no-ignore", "--shard", "3/4", "--diff=origin/main", "r", "p"});
  EXPECT_TRUE(options.no_ignore);
  // Stops the test here if there is no shard, since the next lines dereference it.
  ASSERT_TRUE(options.shard);
  // The index stays as written, counted from 1.
  EXPECT_EQ(options.shard->index, 3u);
  EXPECT_EQ(options.shard->count, 4u);
  EXPECT_EQ(options.diff_base, "origin/main");
  const host_options plain = options_of({"r", "p"});
  EXPECT_FALSE(plain.no_ignore);
  EXPECT_FALSE(plain.shard);
  EXPECT_FALSE(plain.diff_base);
  EXPECT_EQ(options_of({"--shard", "1/1", "r", "p"}).shard->count, 1u);
}

TEST(CommandLine, OutputsInTheOrderGivenAndStandardOutputsFormFromEither) {
  // Only the first colon separates form and file, so "C:\out.sarif" and "a:b.json" keep theirs.
  // The file "-" is standard output: it sets format and adds nothing to outputs.
  const host_options options =
      options_of({"--output", "sarif:C:\\out.sarif", "r", "--output=junit:-", "p", "--output", "gitlab:a:b.json"});
  EXPECT_EQ(options.format, output_format::junit);
  EXPECT_EQ(options.outputs, (std::vector<output_target>{{output_format::sarif, "C:\\out.sarif"},
                                                        {output_format::gitlab, "a:b.json"}}));
  // Naming the form of standard output twice is accepted as long as both agree; gnu with sarif:-
  // is a usage error.
  EXPECT_EQ(options_of({"--format=json", "--output=json:-", "r", "p"}).format, output_format::json);
  EXPECT_TRUE(options_of({"r", "p"}).outputs.empty());
  // One SARIF output is enough for the category to be allowed, even though standard output has
  // another form.
  EXPECT_EQ(options_of({"--output=sarif:x", "--sarif-category=c", "r", "p"}).sarif_category, "c");
}

// GitLab sets CI_NODE_TOTAL in every job, CI_NODE_INDEX only in a parallel one.
TEST(CommandLine, ShardAutoFromGitlabsVariables) {
  struct ci_case {
    const char* index;
    const char* total;
    std::optional<shard_choice> shard;  // none: a usage error
  };
  // A missing index is accepted only when the total is 1, which gives shard 1/1; with a total of 2
  // nothing tells which shard is meant. An index of 0 or above the total, a total of 0, and text
  // that is no number are refused.
  const ci_case cases[] = {
      {"2", "3", shard_choice{2, 3}}, {"1", "1", shard_choice{1, 1}}, {nullptr, "1", shard_choice{1, 1}},
      {nullptr, nullptr, std::nullopt}, {nullptr, "2", std::nullopt}, {"0", "2", std::nullopt},
      {"3", "2", std::nullopt},         {"1", "0", std::nullopt},     {"x", "2", std::nullopt},
      {"1", "", std::nullopt},
  };
  for (const ci_case& test : cases) {
    // A null value unsets the variable, which is a different case from setting it to an empty
    // string, as the last row does.
    const auto set = [](const char* name, const char* value) {
      if (value != nullptr) ::setenv(name, value, 1); else ::unsetenv(name);
    };
    set("CI_NODE_INDEX", test.index);
    set("CI_NODE_TOTAL", test.total);
    // The variables are unset straight after this parse, before any ASSERT can leave the test and
    // hand them on to later ones.
    const parsed_command_line parsed = parse_command_line({"--shard", "auto", "r", "p"});
    ::unsetenv("CI_NODE_INDEX");
    ::unsetenv("CI_NODE_TOTAL");
    const std::string named = std::string(test.index ? test.index : "unset") + "/" + (test.total ? test.total : "unset");
    const auto* options = std::get_if<host_options>(&parsed);
    if (!test.shard) {
      const auto* error = std::get_if<usage_error>(&parsed);
      ASSERT_NE(error, nullptr) << named;
      // The message has to name the option the user wrote, since the bad value came from the
      // environment.
      EXPECT_NE(error->message.find("--shard auto"), std::string::npos) << error->message;
      continue;
    }
    ASSERT_NE(options, nullptr) << named;
    ASSERT_TRUE(options->shard) << named;
    EXPECT_EQ(options->shard->index, test.shard->index) << named;
    EXPECT_EQ(options->shard->count, test.shard->count) << named;
  }
}

TEST(CommandLine, LongOptionsMayBeShortenedWhileUnambiguous) {
  // "--form" can only be --format and "--col" only --color. "--f" would fit --filter as well and
  // is refused as ambiguous.
  const host_options options = options_of({"--form", "json", "--col=never", "r", "p"});
  EXPECT_EQ(options.format, output_format::json);
  EXPECT_EQ(options.color, color_mode::never);
}

TEST(CommandLine, OptionsAfterPathsCountEvenWhenPosixlyCorrectIsSet) {
  ::setenv("POSIXLY_CORRECT", "1", 1);
  // With this variable set, getopt_long by default stops at the first argument that is no option,
  // here "r", and "--jobs" and "2" would end up as paths.
  const host_options options = options_of({"r", "p", "--jobs", "2"});
  ::unsetenv("POSIXLY_CORRECT");
  EXPECT_EQ(options.jobs, 2);
  EXPECT_EQ(options.paths, std::vector<std::string>{"p"});
}

// getopt_long keeps its place between calls; each parse starts afresh,
// also after one that stopped inside a group of short options.
TEST(CommandLine, EachParseStartsAfresh) {
  // Help is decided at the h, which leaves the x of the group unread. A parse that took up the old
  // place would start there.
  EXPECT_TRUE(std::holds_alternative<show_help>(parse_command_line({"-hx", "r", "p"})));
  EXPECT_EQ(options_of({"--jobs", "3", "r", "p"}).jobs, 3);
  // The same line twice: a position left at the end of the first parse would show as missing
  // arguments in the second.
  EXPECT_EQ(options_of({"--jobs", "3", "r", "p"}).jobs, 3);
  EXPECT_EQ(options_of({"r", "p"}).rules, "r");
}

// With --rules every argument is a path; without, the first may be a rule
// file or a folder, which only the file system can tell.
TEST(CommandLine, RulesRepeatInOrderAndMakeEveryArgumentAPath) {
  // The choices keep the order given across all three spellings: "-r" with a separate value,
  // "--rules=" and "-r" with the value joined on. The rules field stays empty, so "src" is a path
  // here.
  const host_options options = options_of({"-r", "c-unsafe", "src", "--rules=my.ini", "a.c", "-rlocale"});
  EXPECT_EQ(options.rule_choices, (std::vector<std::string>{"c-unsafe", "my.ini", "locale"}));
  EXPECT_EQ(options.rules, "");
  EXPECT_EQ(options.paths, (std::vector<std::string>{"src", "a.c"}));
  // A single argument is no usage error at this stage: it goes into rules and paths stays empty.
  // With -r given and no argument at all, the path is reported as missing.
  const host_options alone = options_of({"src/"});
  EXPECT_EQ(alone.rules, "src/");
  EXPECT_TRUE(alone.paths.empty());
  EXPECT_TRUE(std::holds_alternative<list_rules>(parse_command_line({"--list-rules"})));
}

TEST(CommandLine, HelpAndVersionWinOverEverythingElse) {
  // "--help" alone would otherwise fail for want of rules and a path. Order still counts among
  // options: "-xh" in the table below is reported for its x before the h is reached.
  EXPECT_TRUE(std::holds_alternative<show_help>(parse_command_line({"--help"})));
  EXPECT_TRUE(std::holds_alternative<show_help>(parse_command_line({"r", "-h"})));
  EXPECT_TRUE(std::holds_alternative<show_version>(parse_command_line({"--version", "r"})));
}

// The text in says is a piece of the expected message, and also the label when no error comes
// back.
struct error_case {
  std::vector<std::string> arguments;
  const char* says;
};

TEST(CommandLine, UsageErrorsNameTheProblem) {
  // Rows that share a message spell it out once and then check only the quoted value, as with "not
  // "257"". An option's value is the next argument even if it starts with a dash, so "--jobs -2"
  // is a bad number and not an unknown option. Shard numbers are plain digits: signs, blanks, a
  // second slash and a number as large as 99999999999 are refused. An output file may not be the
  // rule file, whether given by position or with -r, nor the baseline to be written.
  const error_case cases[] = {
      {{}, "missing RULES and PATH"},
      {{"-r", "c-unsafe"}, "missing PATH to check"},
      {{"--rules=", "p"}, "--rules needs a pack's name or a rule file"},
      {{"p", "-r"}, "--rules needs a value"},
      {{"--format", "xml", "r", "p"}, "--format must be gnu, json, sarif, github, gitlab, checkstyle, junit or html, not \"xml\""},
      {{"--output", "sarif", "r", "p"}, "--output must be FORMAT:FILE, such as sarif:velmir.sarif, not \"sarif\""},
      {{"--output", "xml:a", "r", "p"}, "--output's FORMAT must be gnu, json, sarif, github, gitlab, checkstyle, junit or html, not \"xml\""},
      {{"--output", "json:", "r", "p"}, "--output json: needs a file"},
      {{"--output", "json:a", "--output", "sarif:a", "r", "p"}, "--output names a twice"},
      {{"--output", "json:-", "--output", "sarif:-", "r", "p"}, "--output names - twice"},
      {{"--format", "gnu", "--output", "sarif:-", "r", "p"}, "--format and --output FORMAT:- name two forms"},
      {{"--output", "json:a", "--sarif-category", "c", "r", "p"}, "--sarif-category needs --format sarif"},
      {{"--output", "json:r", "r", "p"}, "--output would write over r"},
      {{"--output", "json:b", "--write-baseline", "b", "r", "p"}, "--output would write over b"},
      {{"-r", "x.ini", "--output", "json:x.ini", "p"}, "--output would write over x.ini"},
      {{"--color", "yes", "r", "p"}, "--color must be auto, always or never"},
      {{"--jobs", "0", "r", "p"}, "--jobs must be a number from 1 to 256, not \"0\""},
      {{"--jobs", "257", "r", "p"}, "not \"257\""},
      {{"--jobs", "-2", "r", "p"}, "not \"-2\""},
      {{"--jobs", "4x", "r", "p"}, "not \"4x\""},
      {{"--jobs=", "r", "p"}, "not \"\""},
      {{"r", "p", "--jobs"}, "--jobs needs a value"},
      {{"--scanner=", "r", "p"}, "--scanner needs a path"},
      {{"--format=sarif", "--sarif-category=", "r", "p"}, "--sarif-category needs a name"},
      {{"--sarif-category", "lint", "r", "p"}, "--sarif-category needs --format sarif"},
      {{"--format=json", "--sarif-category", "lint", "r", "p"}, "--sarif-category needs --format sarif"},
      {{"--baseline=", "r", "p"}, "--baseline needs a path"},
      {{"--write-baseline", "", "r", "p"}, "--write-baseline needs a path"},
      {{"--summary=yes", "r", "p"}, "--summary takes no value"},
      {{"--verbose", "r", "p"}, "unknown option --verbose"},
      {{"-j", "4", "r", "p"}, "unknown option -j"},
      {{"-xh", "r", "p"}, "unknown option -x"},
      {{"--bogus=4", "r", "p"}, "unknown option --bogus"},
      {{"--f", "x", "r", "p"}, "ambiguous option --f"},
      {{"--help=1", "r", "p"}, "--help takes no value"},
      {{"--shard", "0/4", "r", "p"}, "--shard must be K/N with 1 <= K <= N, such as 2/4, or auto, not \"0/4\""},
      {{"--shard", "5/4", "r", "p"}, "not \"5/4\""},
      {{"--shard", "1/0", "r", "p"}, "not \"1/0\""},
      {{"--shard", "2", "r", "p"}, "not \"2\""},
      {{"--shard", "+1/2", "r", "p"}, "not \"+1/2\""},
      {{"--shard", "-1/2", "r", "p"}, "not \"-1/2\""},
      {{"--shard", "1/2/3", "r", "p"}, "not \"1/2/3\""},
      {{"--shard", "1/99999999999", "r", "p"}, "not \"1/99999999999\""},
      {{"--shard", " 1/2", "r", "p"}, "not \" 1/2\""},
      {{"--diff=", "r", "p"}, "--diff needs a revision"},
      {{"--no-ignore=yes", "r", "p"}, "--no-ignore takes no value"},
  };
  for (const error_case& test : cases) {
    const parsed_command_line parsed = parse_command_line(test.arguments);
    const auto* error = std::get_if<usage_error>(&parsed);
    ASSERT_NE(error, nullptr) << test.says;
    // Looks for the piece anywhere in the message, so wording around it may change without
    // touching the table.
    EXPECT_NE(error->message.find(test.says), std::string::npos) << error->message;
  }
}

}  // namespace
// A terminal of 80 columns shows the help without wrapping it.
TEST(CommandLine, TheHelpFitsInEightyColumns) {
  std::istringstream lines(usage_text());
  // Counts bytes, which equal columns as long as the help is plain ASCII. A line of exactly 80
  // still passes.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace velmir::host
