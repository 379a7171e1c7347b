// The printer of each output form.
#include "host/print/message_printer.h"

namespace velmir::host {

// Picks the printer for one output form and hands it only the settings that form takes.
std::unique_ptr<message_printer> make_printer(output_format format, const printer_settings& settings) {
  // Static, so that the reference or pointer a printer is given still holds after this call
  // returns.
  static const rule_sections no_sections;
  const rule_sections& sections = settings.sections != nullptr ? *settings.sections : no_sections;
  switch (format) {
    case output_format::gnu:
      return make_gnu_printer({settings.out, settings.err, settings.color_out, settings.color_err,
                               settings.terminal_out, settings.terminal_err});
    case output_format::json: return make_json_printer(settings.out);
    case output_format::sarif:
      return make_sarif_printer(settings.out,
                                {settings.tool_version, settings.sarif_category, settings.base, settings.err});
    case output_format::github: return make_github_printer(settings.out, settings.step_summary);
    case output_format::gitlab: return make_gitlab_printer(settings.out, settings.err);
    case output_format::checkstyle: return make_checkstyle_printer(settings.out, sections);
    case output_format::junit: return make_junit_printer(settings.out, sections);
    case output_format::html: return make_html_printer(settings.out, {settings.tool_version, &sections, settings.err});
  }
  // Reached only for a value without a case above; report_outputs calls what it gets without
  // testing for null, so a new form needs its case here.
  return nullptr;
}

}  // namespace velmir::host
