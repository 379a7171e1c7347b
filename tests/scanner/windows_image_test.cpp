// velmir.exe as Windows sees it before it runs: it needs no DLL beside it,
// and it declares itself long-path aware (which wine, with no MAX_PATH
// limit of its own, cannot show by running it).
#include <gtest/gtest.h>

#include <string>

#include "support/windows_image.h"
#include "support/windows_program_run.h"

namespace velmir::test {
namespace {

TEST(WindowsImage, TheScannerImportsSystemDllsOnly) {
  const mapped_image image(program_path(VELMIR_BINARY));
  ASSERT_TRUE(image.loaded());
  EXPECT_FALSE(image.imported_dlls().empty());
  for (const std::string& dll : image.imported_dlls()) EXPECT_TRUE(is_system_dll(dll)) << dll;
}

TEST(WindowsImage, TheScannerDeclaresLongPathAwareness) {
  const mapped_image image(program_path(VELMIR_BINARY));
  ASSERT_TRUE(image.loaded());
  EXPECT_NE(image.manifest().find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<"),
            std::string::npos)
      << image.manifest();
}

}  // namespace
}  // namespace velmir::test
