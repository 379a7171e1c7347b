// host/print/: the last stage, which writes the hits that passed the gate
// in the chosen forms, re-reading source lines where a form needs them.
//
// Prints what the filter posted in one of the host's output forms; the
// forms by name are in host/options/output_forms.h.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "host/error/host_error.h"
#include "host/options/output_forms.h"
#include "host/print/rule_sections.h"
#include "host/print/sarif_uri.h"
#include "host/services/posted_message.h"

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
  // itself reported an error. An error when something beside the output
  // stream could not be written.
  virtual host_status finish(bool host_failed) = 0;
};

// What every form may need of the run. err: where a form says what its
// output cannot hold (null: say nothing there, as another printer of the
// run does it).
struct printer_settings {
  std::FILE* out = nullptr;
  std::FILE* err = nullptr;
  bool color_out = false;  // the gnu form on out
  bool color_err = false;  // the gnu form on err
  bool terminal_out = false;  // escape control bytes on out (terminal_text.h)
  bool terminal_err = false;  // the same on err
  std::string tool_version;
  std::string sarif_category;
  uri_base base;  // for SARIF alone: empty when no form is SARIF
  const rule_sections* sections = nullptr;
  std::string step_summary;  // the github form's summary file; empty: none
};

// The one place that maps a form to its printer.
std::unique_ptr<message_printer> make_printer(output_format format, const printer_settings& settings);

struct gnu_streams {
  std::FILE* out;  // hits (and everything of json and sarif)
  std::FILE* err;  // the plain texts of the gnu form; null: not written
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
  std::FILE* err;        // the warnings: results left out, files that cannot be read again; null: not written
};

std::unique_ptr<message_printer> make_sarif_printer(std::FILE* out, sarif_settings settings);

// GitHub workflow commands; summary: the file of GITHUB_STEP_SUMMARY, or empty.
std::unique_ptr<message_printer> make_github_printer(std::FILE* out, std::string summary);
// GitLab's Code Quality report; err: the plain texts, which it cannot hold.
std::unique_ptr<message_printer> make_gitlab_printer(std::FILE* out, std::FILE* err);
std::unique_ptr<message_printer> make_checkstyle_printer(std::FILE* out, const rule_sections& sections);
std::unique_ptr<message_printer> make_junit_printer(std::FILE* out, const rule_sections& sections);

struct html_settings {
  std::string tool_version;
  const rule_sections* sections = nullptr;  // null: the hits' sections are not shown
  std::FILE* err = nullptr;  // the warnings: files whose lines cannot be read again; null: not written
};

// One self-contained page, to look at in a browser.
std::unique_ptr<message_printer> make_html_printer(std::FILE* out, html_settings settings);

}  // namespace velmir::host
