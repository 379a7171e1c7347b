// Every form that one run writes: standard output's (--format) and each
// file's (--output FORMAT:FILE). A file is written beside its place and
// takes it only at the end, so that a run cut short leaves the old one.
#pragma once

#include <memory>
#include <vector>

#include "host/error/host_error.h"
#include "host/options/command_line.h"
#include "host/print/message_printer.h"
#include "host/process/replacing_file.h"

namespace velmir::host {

// Whether any form of the run names files by their keys (host/walk/file_keys.h).
bool outputs_need_keys(const host_options& options);

class report_outputs {
 public:
  // Makes the files' temporary files: call after the walk, which must not
  // find them.
  static result<std::unique_ptr<report_outputs>> open(const host_options& options);

  void write(const posted_message& message);
  // An error the host reported on standard error, for the forms that list them.
  void note_host_error(const host_error& error);
  // Ends each form, then puts each file in its place unless the output of
  // an earlier form failed.
  host_status finish(bool host_failed);

 private:
  report_outputs() = default;
  rule_sections sections_;
  std::vector<std::unique_ptr<replacing_file>> files_;  // in the order of --output
  std::vector<std::unique_ptr<message_printer>> printers_;  // standard output's first, then the files'
};

}  // namespace velmir::host
