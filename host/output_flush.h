// Whether what the host wrote has reached its standard streams: a write
// error shows only once the buffers are flushed. Standard output is written
// in large buffers; each file's lines are flushed when that file is done
// only where someone may watch them come (a terminal) or where standard
// error shares the file, whose lines must stay in order with them.
#pragma once

#include "host/error/host_error.h"

namespace velmir::host {

// Call before anything is written to standard output.
void buffer_standard_output();

host_status flush_standard_output();

// Standard output first, then standard error.
host_status flush_both_outputs();

// At the end of each file: flushes both outputs where the file's lines must
// show now, else only says whether a write has failed so far.
class file_output_pace {
 public:
  file_output_pace();
  host_status file_done() const;

 private:
  bool flush_each_file_;
};

}  // namespace velmir::host
