#include "host/process/stop_signal.h"

#include <fcntl.h>
#include <unistd.h>

namespace velmir::host {

stop_signal::stop_signal() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  read_end_ = ends[0];
  write_end_ = ends[1];
}

stop_signal::~stop_signal() {
  hang_up();
  if (read_end_ >= 0) ::close(read_end_);
}

// Nothing was ever written, so a failing close loses nothing: the kernel
// lets the pipe's writer go all the same.
void stop_signal::hang_up() {
  if (write_end_ < 0) return;
  ::close(write_end_);
  write_end_ = -1;
}

}  // namespace velmir::host
