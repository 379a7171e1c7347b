// The built velmirdl.dll as a host sees it: loaded by its full path, it
// exports RUN and WEP and nothing else, and needs no DLL but the system's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/windows_image.h"
#include "windows_library.h"

namespace velmir::test {
namespace {

TEST(WindowsDll, LoadsAndGivesRunAndWep) {
  const HMODULE library = LoadLibraryW(filter_library_path().c_str());
  ASSERT_NE(library, nullptr) << "error " << GetLastError();
  EXPECT_NE(GetProcAddress(library, "RUN"), nullptr);
  EXPECT_NE(GetProcAddress(library, "WEP"), nullptr);
  FreeLibrary(library);
}

TEST(WindowsDll, ExportsExactlyRunAndWep) {
  const velmir::test::mapped_image image(filter_library_path());
  ASSERT_TRUE(image.loaded());
  EXPECT_EQ(image.exported_names(), (std::vector<std::string>{"RUN", "WEP"}));
}

TEST(WindowsDll, ImportsSystemDllsOnly) {
  const velmir::test::mapped_image image(filter_library_path());
  ASSERT_TRUE(image.loaded());
  for (const std::string& dll : image.imported_dlls()) EXPECT_TRUE(velmir::test::is_system_dll(dll)) << dll;
}

}  // namespace
}  // namespace velmir::test
