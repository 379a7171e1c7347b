// host/print/: the last stage, which writes the hits that passed the gate
// in the chosen form (gnu, json, sarif, html), re-reading source lines where a
// form needs them.
//
// Prints what the filter posted in one of the host's output forms: gnu, json, sarif or html.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "host/error/host_error.h"
#include "host/print/rule_sections.h"
#include "host/services/posted_message.h"
#include "host/print/sarif_uri.h"

namespace velmir::host {

class message_printer {
 public:
  virtual ~message_printer() = default;
  // Called for every message as it is posted, in input order, so that
  // nothing of a run is held back in memory.
  virtual void write(const posted_message& message) = 0;
  // Called for each error that the host itself reported on standard error
  // (a folder it could not read, git's failure), for a form that lists
  // them in its log too.
  virtual void note_host_error(const host_error& /*error*/) {}
  // Called once after the last RUN; host_failed tells whether the host
  // itself reported an error.
  virtual void finish(bool host_failed) = 0;
};

struct gnu_streams {
  std::FILE* out;  // hits (and everything of json and sarif)
  std::FILE* err;  // the plain texts of the gnu form
  bool color_out;  // colour the gnu form on out
  bool color_err;  // colour the gnu form on err
  bool terminal_out = false;  // escape control bytes on out (terminal_text.h)
  bool terminal_err = false;  // the same on err
};

std::unique_ptr<message_printer> make_gnu_printer(gnu_streams streams);
std::unique_ptr<message_printer> make_json_printer(std::FILE* out);
struct sarif_settings {
  std::string tool_version;
  std::string category;  // --sarif-category; empty: none
  uri_base base;         // of the artifacts' URIs, and where the files are read again
  std::FILE* err;        // the warnings: results left out, files that cannot be read again
};

std::unique_ptr<message_printer> make_sarif_printer(std::FILE* out, sarif_settings settings);

struct html_settings {
  std::string tool_version;
  const rule_sections* sections = nullptr;  // null: the hits' sections are not shown
  std::FILE* err = nullptr;  // the warnings: files whose lines cannot be read again; null: not written
};

std::unique_ptr<message_printer> make_html_printer(std::FILE* out, html_settings settings);

}  // namespace velmir::host
