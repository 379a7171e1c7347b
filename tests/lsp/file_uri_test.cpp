// file: URIs to paths: what names a local file, and what names none.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lsp/file_uri.h"

namespace velmir::test {
namespace {

using namespace velmir::lsp;

// An empty path means that the URI names no local file, so one comparison of optionals checks both
// outcomes.
struct uri_case {
  const char* uri;
  std::optional<std::string> path;
};

const uri_case uri_cases[] = {
#ifdef _WIN32
    {"file:///C:/a%20b/c.c", "C:/a b/c.c"},
    {"file://localhost/C:/x.c", "C:/x.c"},
    {"file:///c%3A/x.c?query#part", "c:/x.c"},
    {"file:///a/c.c", std::nullopt},
    {"file:///1:/c.c", std::nullopt},
#else
    {"file:///a%20b/c.c", "/a b/c.c"},
    {"file://localhost/x.c", "/x.c"},
    {"file:///x.c?query#part", "/x.c"},
    {"file:///a%2fb", "/a/b"},
#endif
    {"http://host/x.c", std::nullopt},
    {"untitled:Untitled-1", std::nullopt},
    {"file://remote/x.c", std::nullopt},
    {"file:///x%zz.c", std::nullopt},
    {"file:///x%2", std::nullopt},
    {"file:///x%00/y.c", std::nullopt},
};

TEST(FileUri, GivesThePathOfALocalFileOnly) {
  for (const uri_case& c : uri_cases) EXPECT_EQ(path_of_file_uri(c.uri), c.path) << c.uri;
}

}  // namespace
}  // namespace velmir::test
