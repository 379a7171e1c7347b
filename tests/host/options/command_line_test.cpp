/*
 * Gives parse_command_line lists of arguments, without the program's name, and checks which kind
 * of result comes back: options, a usage error, help, the version or the list of rules. Tests that
 * expect options unwrap them with options_of. The table of single options turns the whole result
 * into a map of texts and compares it with the map of a plain command line, so a side effect on
 * another field shows up too. Errors are recognised by a piece of their message. Two tests change
 * environment variables of the whole process around a parse and unset them straight after it.
 */
#include "host/options/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

namespace velmir::test {
namespace {

using namespace velmir::host;

// Unwraps the options of a command line that should parse. A usage error is recorded as a failure
// but does not stop the test: the caller goes on with default options, so further mismatches may
// follow from the first. Help, version and the rule list also give default options, without a
// failure recorded here; tests for those look at the variant themselves.
host_options options_of(const std::vector<std::string>& arguments) {
  const parsed_command_line parsed = parse_command_line(arguments);
  if (const auto* error = std::get_if<usage_error>(&parsed)) ADD_FAILURE() << error->message;
  const auto* options = std::get_if<host_options>(&parsed);
  return options != nullptr ? *options : host_options{};
}

TEST(CommandLine, WithoutOptionsTheRulesComeFirstAndThePathsAfter) {
  // The first free argument becomes the rules, the rest become paths in the order given.
  const host_options options = options_of({"rules.ini", "a.c", "src"});
  EXPECT_EQ(options.rules, "rules.ini");
  EXPECT_EQ(options.paths, (std::vector<std::string>{"a.c", "src"}));
}

TEST(CommandLine, OptionsWithSeparateOrJoinedValuesAnywhere) {
  // A lone "-" counts as a path, and after "--" nothing is an option any more. The second
  // "--format" and "-x.c" therefore end up among the paths, and the format stays sarif from the
  // first.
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

// A value without an entry in output_form_names gets a text with its number, so a comparison fails
// with something readable in the report.
std::string name_of(output_format format) {
  for (const output_form_name& form : output_form_names)
    if (form.format == format) return std::string(form.name);
  return "unnamed form " + std::to_string(static_cast<int>(format));
}

// Every field an option can set, as text, so that a table can say which
// fields a command line changes.
std::map<std::string, std::string> fields_of(const host_options& options) {
  // The bar goes in only once there is text before it: a.c and src give "a.c|src", and an empty
  // list gives an empty text.
  const auto joined = [](const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "|") + part;
    return text;
  };
  // Each output becomes FORMAT:PATH, the same form as on the command line.
  std::vector<std::string> outputs;
  for (const output_target& output : options.outputs) outputs.push_back(name_of(output.format) + ":" + output.path);
  // Indexed by the value of color_mode, so the order here must be that of the enum. A mode added
  // there needs a text here, or the index runs past the array.
  const char* const colors[] = {"auto", "always", "never"};
  // A field missing from this map is not compared at all, so a new option needs an entry here
  // before the table test can notice changes to it. Optional fields show as "none" when they are
  // not set.
  return {
      {"format", name_of(options.format)},
      {"outputs", joined(outputs)},
      {"color", colors[static_cast<int>(options.color)]},
      {"scanner", options.scanner},
      {"filter", options.filter},
      {"jobs", std::to_string(options.jobs)},
      {"no_ignore", options.no_ignore ? "yes" : "no"},
      {"shard", options.shard ? std::to_string(options.shard->index) + "/" + std::to_string(options.shard->count)
                              : "none"},
      {"diff_base", options.diff_base.value_or("none")},
      {"sarif_category", options.sarif_category},
      {"baseline", options.baseline},
      {"write_baseline", options.write_baseline},
      {"summary", options.summary ? "yes" : "no"},
      {"report_unused_allows", options.report_unused_allows ? "yes" : "no"},
      {"rule_choices", joined(options.rule_choices)},
      {"rules", options.rules},
      {"paths", joined(options.paths)},
      {"rule_packs", options.rule_packs},
  };
}

// An empty map in changed claims that the arguments give just what "r p" gives.
struct option_case {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> changed;  // from the fields of "r p" alone
};

// Each option sets its own field and no other; naming a documented default
// changes nothing.
TEST(CommandLine, EachOptionSetsItsOwnFieldOnly) {
  // Not const, since the loop below adds a case for each further output form.
  std::vector<option_case> cases = {
      {{"--format", "gnu", "r", "p"}, {}},
      {{"--format=sarif", "r", "p"}, {{"format", "sarif"}}},
      {{"--color", "auto", "r", "p"}, {}},
      {{"--color", "always", "r", "p"}, {{"color", "always"}}},
      {{"--color=never", "r", "p"}, {{"color", "never"}}},
      {{"--jobs", "256", "r", "p"}, {{"jobs", "256"}}},
      {{"--scanner", "bin/velmir", "r", "p"}, {{"scanner", "bin/velmir"}}},
      {{"--filter=lib/f.so", "r", "p"}, {{"filter", "lib/f.so"}}},
      {{"--format=sarif", "--sarif-category", "lint/c", "r", "p"},
       {{"format", "sarif"}, {"sarif_category", "lint/c"}}},
      {{"--baseline", "old.txt", "r", "--write-baseline=new.txt", "p", "--summary", "--report-unused-allows"},
       {{"baseline", "old.txt"}, {"write_baseline", "new.txt"}, {"summary", "yes"}, {"report_unused_allows", "yes"}}},
      {{"--no-ignore", "--shard", "3/4", "--diff=origin/main", "r", "p"},
       {{"no_ignore", "yes"}, {"shard", "3/4"}, {"diff_base", "origin/main"}}},
      {{"--shard", "1/1", "r", "p"}, {{"shard", "1/1"}}},
  };
  // Takes the forms from the program's own table, so a new one is tested without an edit here. gnu
  // is left out because it is the default: it changes no field, as the first case above shows.
  for (const output_form_name& form : output_form_names)
    if (form.format != output_format::gnu)
      cases.push_back({{"--format", std::string(form.name), "r", "p"}, {{"format", std::string(form.name)}}});
  // The point of comparison for all cases. Its two free arguments are checked first, since each
  // expected map below is copied from it.
  const std::map<std::string, std::string> plain = fields_of(options_of({"r", "p"}));
  EXPECT_EQ(plain.at("rules"), "r");
  EXPECT_EQ(plain.at("paths"), "p");
  for (const option_case& test : cases) {
    std::map<std::string, std::string> expected = plain;
    for (const auto& [field, value] : test.changed) {
      // A case that expects the value the field has anyway would pass even if the option did
      // nothing.
      EXPECT_NE(plain.at(field), value) << field << " is so without the option";
      // at throws for a field name that fields_of does not give, where operator[] would add it and
      // hide a typing mistake.
      expected.at(field) = value;
    }
    EXPECT_EQ(fields_of(options_of(test.arguments)), expected) << ::testing::PrintToString(test.arguments);
  }
}

TEST(CommandLine, OutputsInTheOrderGivenAndStandardOutputsFormFromEither) {
  // Only the first colon separates form and file, so "sarif:C:\out.sarif" keeps the colon of the
  // drive and "gitlab:a:b.json" names the file a:b.json. "junit:-" means standard output: it sets
  // format and does not appear in outputs.
  const host_options options =
      options_of({"--output", "sarif:C:\\out.sarif", "r", "--output=junit:-", "p", "--output", "gitlab:a:b.json"});
  EXPECT_EQ(options.format, output_format::junit);
  EXPECT_EQ(options.outputs, (std::vector<output_target>{{output_format::sarif, "C:\\out.sarif"},
                                                        {output_format::gitlab, "a:b.json"}}));
  // Naming standard output's form twice is accepted when both agree; the error table has the case
  // where they differ.
  EXPECT_EQ(options_of({"--format=json", "--output=json:-", "r", "p"}).format, output_format::json);
  EXPECT_TRUE(options_of({"r", "p"}).outputs.empty());
  // The category is accepted without --format sarif because one of the outputs is sarif.
  EXPECT_EQ(options_of({"--output=sarif:x", "--sarif-category=c", "r", "p"}).sarif_category, "c");
}

// GitLab sets CI_NODE_TOTAL in every job, CI_NODE_INDEX only in a parallel one.
TEST(CommandLine, ShardAutoFromGitlabsVariables) {
  struct ci_case {
    const char* index;
    const char* total;
    std::optional<shard_choice> shard;  // none: a usage error
  };
  // Without an index, a total of 1 still gives 1/1, as there is only one share to take. With a
  // total of 2 the share cannot be told, so it is an error. An index must lie from 1 to the total:
  // 0 of 2 and 3 of 2 are refused.
  const ci_case cases[] = {
      {"2", "3", shard_choice{2, 3}}, {"1", "1", shard_choice{1, 1}}, {nullptr, "1", shard_choice{1, 1}},
      {nullptr, nullptr, std::nullopt}, {nullptr, "2", std::nullopt}, {"0", "2", std::nullopt},
      {"3", "2", std::nullopt},         {"1", "0", std::nullopt},     {"x", "2", std::nullopt},
      {"1", "", std::nullopt},
  };
  for (const ci_case& test : cases) {
    const auto set = [](const char* name, const char* value) {
      // A null value removes the variable, so that one inherited from the job that runs these
      // tests cannot stand in for it.
      if (value != nullptr) ::setenv(name, value, 1); else ::unsetenv(name);
    };
    set("CI_NODE_INDEX", test.index);
    set("CI_NODE_TOTAL", test.total);
    // The variables are unset right after the parse and before the first ASSERT, which could leave
    // the test early and pass them on to later tests.
    const parsed_command_line parsed = parse_command_line({"--shard", "auto", "r", "p"});
    ::unsetenv("CI_NODE_INDEX");
    ::unsetenv("CI_NODE_TOTAL");
    const std::string named = std::string(test.index ? test.index : "unset") + "/" + (test.total ? test.total : "unset");
    const auto* options = std::get_if<host_options>(&parsed);
    if (!test.shard) {
      const auto* error = std::get_if<usage_error>(&parsed);
      ASSERT_NE(error, nullptr) << named;
      // The message must name the option as it was typed, "--shard auto", since the bad value came
      // from the environment and not from the command line.
      EXPECT_NE(error->message.find("--shard auto"), std::string::npos) << error->message;
      continue;
    }
    ASSERT_NE(options, nullptr) << named;
    // The shard is optional even in a successful parse, so it is checked before the lines below
    // read through it.
    ASSERT_TRUE(options->shard) << named;
    EXPECT_EQ(options->shard->index, test.shard->index) << named;
    EXPECT_EQ(options->shard->count, test.shard->count) << named;
  }
}

TEST(CommandLine, LongOptionsMayBeShortenedWhileUnambiguous) {
  // "--form" fits only --format and "--col" only --color. "--f" would fit --filter as well, which
  // is why the error table calls it ambiguous.
  const host_options options = options_of({"--form", "json", "--col=never", "r", "p"});
  EXPECT_EQ(options.format, output_format::json);
  EXPECT_EQ(options.color, color_mode::never);
}

TEST(CommandLine, OptionsAfterPathsCountEvenWhenPosixlyCorrectIsSet) {
  ::setenv("POSIXLY_CORRECT", "1", 1);
  // With this variable set, getopt_long by default stops at the first argument that is not an
  // option. "--jobs" and "2" would then be taken for paths and jobs would keep its default.
  const host_options options = options_of({"r", "p", "--jobs", "2"});
  ::unsetenv("POSIXLY_CORRECT");
  EXPECT_EQ(options.jobs, 2);
  EXPECT_EQ(options.paths, std::vector<std::string>{"p"});
}

// getopt_long keeps its place between calls; each parse starts afresh,
// also after one that stopped inside a group of short options.
TEST(CommandLine, EachParseStartsAfresh) {
  // The parse ends at h with the x of the group still unread. If getopt_long's place were kept,
  // the next call would go on with that x.
  EXPECT_TRUE(std::holds_alternative<show_help>(parse_command_line({"-hx", "r", "p"})));
  // The same command line twice in a row: a place left at the end of the first list would make the
  // second parse miss its option.
  EXPECT_EQ(options_of({"--jobs", "3", "r", "p"}).jobs, 3);
  EXPECT_EQ(options_of({"--jobs", "3", "r", "p"}).jobs, 3);
  EXPECT_EQ(options_of({"r", "p"}).rules, "r");
}

// With --rules every argument is a path; without, the first may be a rule
// file or a folder, which only the file system can tell.
TEST(CommandLine, RulesRepeatInOrderAndMakeEveryArgumentAPath) {
  // Takes the three spellings of a value: separate, joined with "=", and attached to the short
  // option as in "-rlocale". They may stand between and after the paths.
  const host_options options = options_of({"-r", "c-unsafe", "src", "--rules=my.ini", "a.c", "-rlocale"});
  EXPECT_EQ(options.rule_choices, (std::vector<std::string>{"c-unsafe", "my.ini", "locale"}));
  // Stays empty, as no free argument is read as the rule file once --rules is given.
  EXPECT_EQ(options.rules, "");
  EXPECT_EQ(options.paths, (std::vector<std::string>{"src", "a.c"}));
  // A single argument is not a usage error here. It lands in rules with no paths, and the parser
  // leaves open whether it names a folder.
  const host_options alone = options_of({"src/"});
  EXPECT_EQ(alone.rules, "src/");
  EXPECT_TRUE(alone.paths.empty());
  EXPECT_TRUE(std::holds_alternative<list_rules>(parse_command_line({"--list-rules"})));
}

// Neither a missing path nor a further argument gets in the way of these options. An error that
// comes earlier still counts: "-xh" is in the error table as an unknown option -x.
TEST(CommandLine, HelpAndVersionWinOverEverythingElse) {
  EXPECT_TRUE(std::holds_alternative<show_help>(parse_command_line({"--help"})));
  EXPECT_TRUE(std::holds_alternative<show_help>(parse_command_line({"r", "-h"})));
  EXPECT_TRUE(std::holds_alternative<show_version>(parse_command_line({"--version", "r"})));
}

// says holds a part of the expected message. Where several cases share a message, the first gives
// it in full and the later ones just the end with the refused value.
struct error_case {
  std::vector<std::string> arguments;
  const char* says;
};

TEST(CommandLine, UsageErrorsNameTheProblem) {
  // Limits are tested on both sides: --jobs takes 1 to 256, so 0 and 257 fail. "-2" is read as the
  // value of --jobs although it starts with a dash. The count 99999999999 does not fit in 32 bits
  // and must be refused, not cut down to a smaller number. An output file may not be the rule
  // file, whether given by place or with -r, nor the baseline to be written.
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
    // Ends the test at the first case that parses without an error, because the next line reads
    // the message through this pointer.
    ASSERT_NE(error, nullptr) << test.says;
    EXPECT_NE(error->message.find(test.says), std::string::npos) << error->message;
  }
}

// A terminal of 80 columns shows the help without wrapping it.
TEST(CommandLine, TheHelpFitsInEightyColumns) {
  // size counts bytes, which equals columns as long as the help is plain ASCII. The line end is
  // not part of line, so 80 characters still pass.
  std::istringstream lines(usage_text());
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace velmir::test
