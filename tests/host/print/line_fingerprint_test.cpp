#include "host/print/line_fingerprint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/print/utf16_decoder.h"

namespace velmir::test {
namespace {

using namespace velmir::host;

// The hashes of a file's bytes, decoded as the upload step decodes them,
// with the line each came for checked to run 1, 2, 3, ...
std::vector<std::string> hashes_of(std::string_view bytes) {
  utf16_decoder decoder;
  fingerprint_hasher hasher;
  std::vector<fingerprinted_line> known;
  utf16_decoder::units units;
  const auto feed = [&](int count) {
    for (int i = 0; i < count; ++i)
      if (hasher.add(units[i])) known.push_back(hasher.known());
  };
  for (unsigned char byte : bytes) feed(decoder.add(byte, units));
  feed(decoder.finish(units));
  for (fingerprinted_line& line : hasher.finish()) known.push_back(line);
  std::vector<std::string> values;
  for (std::size_t i = 0; i < known.size(); ++i) {
    EXPECT_EQ(known[i].line, static_cast<std::int64_t>(i + 1)) << bytes;
    values.push_back(fingerprint_text(known[i]));
  }
  return values;
}

std::string repeated(std::string_view text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

struct fingerprint_case {
  const char* what;
  std::string bytes;
  std::vector<std::string> hashes;
};

// The first group are the upload step's own test values; the others were
// worked out from the definition: the hash of a line is the sum of
// unit * 37^(99-i) modulo 2^64 over the 100 units from its start, with
// blanks and the LF of a CR LF left out, a CR made LF, and 0xFFFF then
// zeros after the last character.
TEST(LineFingerprint, MatchesTheUploadStep) {
  const std::vector<std::string> trailing = {"e9496ae3ebfced30:1", "fb7c023a8b9ccb3f:1", "ce8ba1a563dcdaca:1",
                                             "e20e36e16fcb0cc8:1", "b3edc88f2938467e:1", "c8e28b0b4002a3a0:1",
                                             "c129715d7a2bc9a3:1"};
  const fingerprint_case cases[] = {
      {"empty file", "", {"c129715d7a2bc9a3:1"}},
      {"blanks at line starts",
       " a\nb\n  \t\tc\n d",
       {"271789c17abda88f:1", "54703d4cd895b18:1", "180aee12dab6264:1", "a23a3dc5e078b07b:1"}},
      {"no line end at the end",
       " hello; \t\nworld!!!\n\n\n  \t\tGreetings\n End",
       {"8b7cf3e952e7aeb2:1", "b1ae1287ec4718d9:1", "bff680108adb0fcc:1", "c6805c5e1288b612:1",
        "b86d3392aea1be30:1", "e6ceba753e1a442:1"}},
      {"LF", " hello; \t\nworld!!!\n\n\n  \t\tGreetings\n End\n", trailing},
      {"CR", " hello; \t\nworld!!!\r\r\r  \t\tGreetings\r End\r", trailing},
      {"CR LF", " hello; \t\r\nworld!!!\r\n\r\n\r\n  \t\tGreetings\r\n End\r\n", trailing},
      {"mixed line ends", " hello; \t\nworld!!!\r\n\n\r  \t\tGreetings\r End\r\n", trailing},
      {"repeated lines",
       repeated("Lorem ipsum dolor sit amet.\n", 10),
       {"a7f2ff13bc495cf2:1", "a7f2ff13bc495cf2:2", "a7f2ff13bc495cf2:3", "a7f2ff13bc495cf2:4",
        "a7f2ff13bc495cf2:5", "a7f2ff13bc495cf2:6", "a7f2ff1481e87703:1", "a9cf91f7bbf1862b:1",
        "55ec222b86bcae53:1", "cc97dc7b1d7d8f7b:1", "c129715d7a2bc9a3:1"}},

      {"one short line", "a", {"53b5d4aabe50d64:1"}},
      {"blanks only, then an empty line",
       "  \t \n\nz",
       {"d14e489d3d22223d:1", "483058b3d6ce6067:1", "76dcabf80cb35c79:1"}},
      {"a line longer than 100 characters",
       std::string(150, 'x') + "\ny",
       {"52b56201ffb58620:1", "ed3261245082261c:1"}},
      {"two lines alike in their first 100 characters",
       repeated(repeated("ab", 60) + "\n", 2),
       {"7ccfa04147831bc6:1", "7ccfa04147831bc6:2", "c129715d7a2bc9a3:1"}},
      {"CR LF is one line end",
       "ab\r\ncd\r\n",
       {"d5199f784650895d:1", "3b28a7f7637d2aac:1", "c129715d7a2bc9a3:1"}},
      {"LF alone gives the same",
       "ab\ncd\n",
       {"d5199f784650895d:1", "3b28a7f7637d2aac:1", "c129715d7a2bc9a3:1"}},
      {"a surrogate pair is two units",
       "\xc3\xa4\xf0\x9f\x98\x80\n",
       {"664ff1c510f28066:1", "c129715d7a2bc9a3:1"}},
      {"bytes that are not UTF-8", "\xff\xe0\x80(\n", {"dc68fe24835e17f0:1", "c129715d7a2bc9a3:1"}},
  };
  for (const fingerprint_case& test : cases) EXPECT_EQ(hashes_of(test.bytes), test.hashes) << test.what;
}

// Many distinct hashes, so that the table grows, and the hash 0.
TEST(HashCounts, CountsEachHashAcrossGrowth) {
  hash_counts counts;
  for (std::uint32_t round = 1; round <= 3; ++round) {
    ASSERT_EQ(counts.add(0), round);
    for (std::uint64_t hash = 1; hash < 20000; ++hash) {
      // Hashes that differ only in their high bits, as well as small ones.
      ASSERT_EQ(counts.add(hash), round) << hash;
      ASSERT_EQ(counts.add(hash << 40), round) << hash;
    }
  }
}

struct decoding_case {
  std::string bytes;
  std::u16string units;
};

// Each maximal invalid subpart becomes one U+FFFD.
TEST(Utf16Decoder, DecodesAsJavaScriptRuntimesDo) {
  const decoding_case cases[] = {
      {"a\xc3\xa4", u"a\u00e4"},
      {"\xe2\x82\xac", u"\u20ac"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
      {"\xff", u"\ufffd"},
      {"\xc3(", u"\ufffd("},
      {"\xe0\x80", u"\ufffd\ufffd"},                      // overlong: E0 wants A0..BF next
      {"\xed\xa0\x80x", u"\ufffd\ufffd\ufffdx"},          // a surrogate
      {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // past U+10FFFF
      {"\xf0\x9f\x98", u"\ufffd"},                        // cut at the end
      {"\xf0\x9f\x98\xc3\xa4", u"\ufffd\u00e4"},
  };
  for (const decoding_case& test : cases) {
    utf16_decoder decoder;
    std::u16string units;
    utf16_decoder::units got;
    for (unsigned char byte : test.bytes) units.append(got, got + decoder.add(byte, got));
    units.append(got, got + decoder.finish(got));
    EXPECT_EQ(units, test.units) << test.bytes;
  }
}

}  // namespace
}  // namespace velmir::test
