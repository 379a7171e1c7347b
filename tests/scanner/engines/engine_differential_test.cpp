// Every engine against the plain search, byte for byte: on hand-made cases
// of the bytes that matter and on generated rule tables and sources, in
// blocks of many sizes, and with the limits that send work down the
// engines' other paths (hits held, bytes per library call) made tiny.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "support/engine_table.h"
#include "support/scratch_dir.h"
#include "tests/scanner/engines/engine_run.h"

namespace velmir::test {
namespace {

using namespace std::string_literals;
using velmir::matcher;
using velmir::rule_table;

// engine_table holds the plain search too: against itself, in pieces of a
// long line.
constexpr std::size_t block_sizes[] = {7, 16, 100, 1 << 20};

rule_table table_of(const std::vector<std::string>& names) {
  rule_table table;
  for (std::size_t i = 0; i < names.size(); ++i) {
    table.push_back({"[APIS]", names[i], "text " + std::to_string(i), i % 3 ? std::optional<std::string>("fix") : std::nullopt});
  }
  return table;
}

// Where two reports part, line by line, for the failure message.
std::string first_difference(const std::string& expected, const std::string& actual) {
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  auto line_around = [at](const std::string& text) {
    std::size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
    begin = begin == std::string::npos || at == 0 ? 0 : begin + 1;
    return text.substr(begin, text.find('\n', begin) - begin);
  };
  return "at byte " + std::to_string(at) + ": expected \"" + line_around(expected) + "\", got \"" +
         line_around(actual) + "\" (" + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
         " bytes)";
}

class engines_agree : public ::testing::Test {
 protected:
  // Each engine, in each block size, writes what the plain search writes.
  void expect_same_as_plain(const std::vector<std::string>& names, const std::string& source) {
    const std::string path = dir_.write("a.c", source);
    rule_table table = table_of(names);
    velmir::plain_matcher plain(table);
    std::string expected = velmir::test::report_of(&plain, table, path, 1 << 20);
    for (const engine_maker& kind : engine_table) {
      std::unique_ptr<matcher> engine = kind.make(table, source.size());
      ASSERT_NE(engine, nullptr) << kind.name;
      // One engine for all block sizes: nothing may carry over between blocks.
      for (std::size_t block_size : block_sizes) {
        std::string actual = velmir::test::report_of(engine.get(), table, path, block_size);
        if (actual != expected) {
          ADD_FAILURE() << kind.name << ", blocks of " << block_size << " bytes, " << first_difference(expected, actual);
        }
      }
    }
  }

  velmir::test::scratch_dir dir_;
};

struct made_case {
  const char* what;
  std::vector<std::string> names;
  std::string source;
};

// Long enough that the hash engine tests the bytes before its positions
// sixteen at a time.
std::string edges_of_the_letter_range() {
  std::string line;
  for (int i = 0; i < 4; ++i) line += "@Foo [Foo `Foo {Foo AFoo ZFoo aFoo zFoo ";
  return line + "\n";
}

std::string long_line() {
  std::string line;
  for (int i = 0; i < 400; ++i) line += i % 3 ? "xFoo Foo_bar " : "FooFoo\tbar ";
  return line + "\n" + "Foo\n";
}

// Each name at every place relative to the cuts between the pieces of a
// line longer than a block, behind a letter or not.
std::string names_across_cuts() {
  std::string line;
  for (int i = 0; i < 60; ++i) {
    line += std::string(static_cast<std::size_t>(i % 11), i % 2 ? ' ' : 'y') + (i % 3 ? "z" : "+");
    line += "a_name_of_twenty_byt Foo aaaa oFoo";
  }
  return line + "\nFoo\n";
}

// A byte 0 far into a long line ends its searched text, in whatever piece.
std::string zero_late_in_a_long_line() {
  std::string line;
  for (int i = 0; i < 50; ++i) line += "Foo oo ";
  return line + "Foo\0Foo oo\nFoo\n"s;
}

// Each name, and each name with one byte changed, behind and before blanks;
// the last line ends with the longest name cut short, without a newline.
std::string long_names_one_byte_apart() {
  std::string text;
  for (std::string name : {"abcdefgh_", "abcdefgh_tail_x", "abcdefgh_tail_xy", "abcdefgh_tail_xyz",
                           "abcdefgh_tail_xyz_1234"}) {
    text += name + " " + name + "\n";
    for (std::size_t at = 8; at < name.size(); ++at) {
      std::string changed = name;
      changed[at] = '#';
      text += changed + " ";
    }
    text += "\n";
  }
  return text + "x abcdefgh_tail_xyz_123";
}

const made_case made_cases[] = {
    {"names across the cuts of a long line", {"Foo", "a_name_of_twenty_byt", "aa", "o", "Foo"}, names_across_cuts()},
    {"byte 0 late in a long line", {"oo", "Foo"}, zero_late_in_a_long_line()},
    {"letters before hits", {"Foo"}, "xFoo Foo _Foo 1Foo \xe9" "Foo ZFoo\nFooFoo aFooFoo\n"},
    {"bytes at the edges of the letter range before hits", {"Foo"}, edges_of_the_letter_range()},
    {"one letter repeated", {"AA", "aaa", "a", "AA"}, "AAA AAAA bAAA baaaa\naAA\n"},
    {"overlapping and repeated names", {"abab", "bab", "ab", "b"}, "abababab xabab bababa\n"},
    {"names that are prefixes of others", {"FooBar", "Foo", "F", "FooB"}, "FooBarBaz Foo FooB xFooBar\n"},
    {"duplicate names between others", {"x1", "y2", "x1", "z3", "x1", "y2"}, "x1 y2 x1y2 z3\n x1\nz3 y2\n"},
    {"names ending in blanks", {"int ", "int\t", "int"}, "int x; int\ty; int\nint  \n"},
    {"byte 0 ends a line's searched text", {"Foo", "o"}, "Foo\0Foo\n\0Foo\nFoo\nab\0Foo"s},
    {"byte 13 is dropped before the search", {"Foo"}, "Fo\ro Foo\r\n\rFoo\r\nF\r\roo"},
    {"byte 26 ends the file", {"Foo"}, "Foo\nFoo\x1a Foo\nFoo\n"},
    {"empty lines and no newline at the end", {"Foo"}, "\n\nFoo\n\n\nFoo"},
    {"a last line of one byte", {"x"}, "x\nx"},
    {"an empty file", {"Foo"}, ""},
    {"a line longer than a block", {"Foo", "bar", "Foo_"}, long_line()},
    {"a line with more hits than are held", {"a", "aa", "a", "aaa"}, "aaaaaaaaaaaaaaaaaaaa b a\naaaa\n"},
    {"bytes above 127 and punctuation", {"\xe9t\xe9", "(x)", "->", "\xff"}, "caf\xe9t\xe9 (x)->y \xff\xff\n"},
    {"a name of one byte that is no letter", {"_"}, "a_b__c\n_\n"},
    {"names beginning with many different bytes", {"#if", "(a", "1b", "Zc", "~d", "\xfe" "e", "{f", "!g"},
     "#if (a 1b Zc ~d \xfe" "e {f !g x#if\n"},
    // Vectorscan misses these when a name of one byte is in its database.
    {"a name of one byte that ends another, in a long line", {"ab", "b"}, std::string(100, 'x') + "~b ab\n"},
    {"a name of one byte, and another ending in it", {"ax~", "~"}, std::string(300, 'y') + " ~ ax~\n"},
    // Vectorscan misses a hit that ends its buffer, for some buffers.
    {"a hit at the end of a last line without a newline", {"aa", "ce ---"}, "ce ---\n[NAL]a[MESSAGES]aa"},
    {"long names that share their first eight bytes", {"hexagon_V6_vadd", "hexagon_V6_vsub", "hexagon_", "hexagon_V6"},
     "hexagon_V6_vadd_x hexagon_V6_vsub hexagon_V\n"},
    // Names past eight bytes are compared a word at a time, the last word
    // overlapping the one before.
    {"long names that differ in one byte past the eighth", {"abcdefgh_", "abcdefgh_tail_x", "abcdefgh_tail_xy",
     "abcdefgh_tail_xyz", "abcdefgh_tail_xyz_1234"}, long_names_one_byte_apart()},
};

// GoogleTest names a case by this rather than by its bytes.
void PrintTo(const made_case& c, std::ostream* out) { *out << c.what; }

class made : public engines_agree, public ::testing::WithParamInterface<made_case> {};

TEST_P(made, EveryEngineWritesWhatThePlainSearchWrites) { expect_same_as_plain(GetParam().names, GetParam().source); }

// Takes `wanted` hits, then tells the engine to stop.
struct stopping_sink final : velmir::hit_sink {
  using hit = std::tuple<std::size_t, std::size_t, std::size_t>;  // line, entry, column
  std::size_t wanted;
  std::vector<hit> taken;
  explicit stopping_sink(std::size_t wanted) : wanted(wanted) {}
  bool on_hit(std::size_t line, std::size_t entry, std::size_t column) override {
    taken.emplace_back(line, entry, column);
    return taken.size() < wanted;
  }
};

// As when the report can no longer be written: not one hit after the stop,
// and nothing of a stopped scan left over for the next.
TEST_P(made, EveryEngineStopsAtOnceWhenItsSinkSaysSo) {
  std::string block = GetParam().source;
  // Text mode has already dropped these bytes when an engine sees a block.
  std::erase_if(block, [](char c) { return c == '\r' || c == '\x1a'; });
  const rule_table table = table_of(GetParam().names);
  velmir::plain_matcher plain(table);
  stopping_sink all(SIZE_MAX);
  plain.scan(block, all);
  for (const engine_maker& kind : engine_table) {
    std::unique_ptr<matcher> engine = kind.make(table, block.size());
    ASSERT_NE(engine, nullptr) << kind.name;
    for (std::size_t wanted = 1; wanted <= all.taken.size(); ++wanted) {
      stopping_sink sink(wanted);
      engine->scan(block, sink);
      const std::vector<stopping_sink::hit> first(all.taken.begin(),
                                                  all.taken.begin() + static_cast<std::ptrdiff_t>(wanted));
      ASSERT_EQ(sink.taken, first) << kind.name << ", stopped after " << wanted << " hits";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, made, ::testing::ValuesIn(made_cases), [](const auto& info) {
  std::string name = info.param.what;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

// Names from a few bytes, so that they overlap, repeat, share prefixes and
// stand behind letters; sources of those bytes with the names sown in, with
// bytes 0 and 13, empty, long and unended lines, now and then a byte 26.
class generated : public engines_agree, public ::testing::WithParamInterface<unsigned> {
 protected:
  std::string random_text(std::size_t size, std::string_view alphabet) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += alphabet[pick(alphabet.size())];
    return text;
  }
  std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  std::vector<std::string> random_names() {
    std::vector<std::string> names;
    std::size_t count = chance(0.2) ? 200 + pick(300) : 1 + pick(30);
    while (names.size() < count) {
      std::string name;
      if (!names.empty() && chance(0.1)) {
        name = names[pick(names.size())];  // a duplicate
      } else if (!names.empty() && chance(0.15)) {
        name = names[pick(names.size())] + random_text(pick(4), "ab_ ");  // a longer one
      } else if (chance(0.1)) {
        name = std::string(1 + pick(3), "aAb"[pick(3)]);  // one letter repeated
      } else {
        name = random_text(1, "abAB_9\xe9.") + random_text(pick(12), "abAB_ 9\xe9.\t");
      }
      names.push_back(name);
    }
    return names;
  }

  std::string random_source(const std::vector<std::string>& names) {
    std::string source;
    std::size_t lines = 20 + pick(80);
    for (std::size_t line = 0; line < lines; ++line) {
      std::size_t pieces = chance(0.05) ? 300 : pick(12);
      for (std::size_t piece = 0; piece < pieces; ++piece) {
        if (chance(0.5)) source += names[pick(names.size())];
        source += random_text(pick(4), "abAB_ 9\xe9.\t\t  aaaaa");
        if (chance(0.03)) source += '\0';
        if (chance(0.03)) source += '\r';
      }
      source += '\n';
    }
    if (chance(0.3)) source.pop_back();
    if (chance(0.1)) source.insert(pick(source.size()), 1, '\x1a');
    return source;
  }

  std::mt19937 rng_{GetParam()};
};

TEST_P(generated, EveryEngineWritesWhatThePlainSearchWrites) {
  std::vector<std::string> names = random_names();
  expect_same_as_plain(names, random_source(names));
}

INSTANTIATE_TEST_SUITE_P(Seeds, generated, ::testing::Range(1u, 61u));

}  // namespace
}  // namespace velmir::test
