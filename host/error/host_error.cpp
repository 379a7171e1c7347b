#include "host/error/host_error.h"

#include <cstdio>
#include <cstring>

namespace velmir::host {

void report_error(const host_error& error) {
  std::fprintf(stderr, "velmir-host: %s\n", error.message().c_str());
}

host_error errno_error(const std::string& what, int number) {
  return host_error(what + ": " + std::strerror(number));
}

}  // namespace velmir::host
