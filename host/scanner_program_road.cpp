/*
 * Checks that the scanner can be started, then builds the scan_pipeline that runs it for the
 * sources.
 */
#include "host/scanner_program_road.h"

#include <sys/stat.h>
#include <unistd.h>

#include "host/scan_pipeline.h"

namespace velmir::host {

host_status scanner_program_problem(const std::string& scanner) {
  struct stat status;
  if (::stat(scanner.c_str(), &status) != 0) return errno_error("cannot find the scanner " + scanner);
  // A folder passes the X_OK test too when it may be searched, so the regular file test is needed
  // beside it.
  if (!S_ISREG(status.st_mode) || ::access(scanner.c_str(), X_OK) != 0)
    return host_error("the scanner " + scanner + " is not an executable file");
  return std::nullopt;
}

std::unique_ptr<scan_road> make_scanner_program_road(const std::string& scanner, const std::string& rules,
                                                     const std::vector<std::string>& sources,
                                                     std::string capture_dir, std::string alias_dir, int width) {
  // The pipeline keeps a reference to sources, so the caller's vector must outlive the road.
  return std::make_unique<scan_pipeline>(scanner, rules, sources, std::move(capture_dir), std::move(alias_dir),
                                         width);
}

}  // namespace velmir::host
