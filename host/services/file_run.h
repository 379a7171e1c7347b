// One filter RUN told after the fact: what a RUN on a worker thread posted
// and raised, kept for the host's thread, which passes it on in input order
// as it passes on a RUN of its own, so that the output is the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/error/host_error.h"
#include "host/services/posted_message.h"

namespace velmir::host {

struct recorded_message {
  std::vector<host_error> errors_before;  // raised after the message before this one
  posted_message::kind type;
  std::string text;
  std::string whole_text;
  std::int64_t line;
  std::int64_t column;

  // The message as it was posted, of file.
  posted_message posted(std::string_view file) const {
    return {type, text, file, line, column, whole_text};
  }
};

struct file_run {
  std::vector<recorded_message> messages;
  std::vector<host_error> errors_after;  // raised after the last message
  std::vector<host_error> left_behind;   // files and blocks the run left taken
  int16_t result = 1;                    // what RUN returned
  bool out_of_memory = false;            // the run's output may be incomplete
  std::size_t bytes = 0;                 // about what the messages hold

  // Keeps message, after the errors raised before it, which it takes.
  void add(const posted_message& message, std::vector<host_error>& errors);
};

}  // namespace velmir::host
