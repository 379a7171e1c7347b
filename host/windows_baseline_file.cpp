#include "host/baseline_file.h"

namespace velmir::host {

// Writing one safely (a synced temporary file renamed over the old one, a
// link written through) is not built for Windows yet; reading alone would
// give a gate that cannot be updated.
namespace {
const char* const not_built = "baselines are not built on Windows";
}  // namespace

result<baseline_entries> read_baseline(const std::string& path) {
  return host_error("cannot read the baseline " + path + ": " + not_built);
}

host_status write_baseline(const std::string& path, const baseline_entries&) {
  return baseline_writing_problem(path);
}

host_status baseline_writing_problem(const std::string& path) {
  return host_error("cannot write the baseline " + path + ": " + not_built);
}

}  // namespace velmir::host
