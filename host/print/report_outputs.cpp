/*
 * Fans the messages of one run out to a printer for each requested form. open() lists the forms,
 * creates the file of each --output target and then builds the printers, adjusting the shared
 * settings for each stream. After that write() and note_host_error() pass on what they get, in the
 * order of the printers, and finish() ends the printers and commits the files.
 */
#include "host/print/report_outputs.h"

#include <algorithm>
#include <cstdlib>

#include "host/platform/file_access.h"

namespace velmir::host {
namespace {

// In automatic mode the answer depends on the stream, so standard error may be colored while a
// report file is not.
bool colored(color_mode mode, std::FILE* stream) {
  if (mode == color_mode::automatic) return platform::is_terminal(stream);
  return mode == color_mode::always;
}

std::vector<output_format> formats_of(const host_options& options) {
  // Standard output's form must stay first: open() gives index 0 to stdout and pairs each later
  // index with a file.
  std::vector<output_format> formats{options.format};
  for (const output_target& target : options.outputs) formats.push_back(target.format);
  return formats;
}

bool any_of(const std::vector<output_format>& formats, std::initializer_list<output_format> wanted) {
  return std::any_of(formats.begin(), formats.end(), [&](output_format format) {
    return std::find(wanted.begin(), wanted.end(), format) != wanted.end();
  });
}

// What a form writes on standard error; one printer of the run says each,
// so that two forms do not say it twice.
enum class error_lines { none, texts, sarif_warnings, html_warnings };

error_lines error_lines_of(output_format format) {
  switch (format) {
    case output_format::gnu:
    case output_format::gitlab: return error_lines::texts;
    case output_format::sarif: return error_lines::sarif_warnings;
    case output_format::html: return error_lines::html_warnings;
    default: return error_lines::none;
  }
}

}  // namespace

bool outputs_need_keys(const host_options& options) {
  return any_of(formats_of(options), {output_format::github, output_format::gitlab});
}

result<std::unique_ptr<report_outputs>> report_outputs::open(const host_options& options) {
  std::unique_ptr<report_outputs> outputs(new report_outputs());
  const std::vector<output_format> formats = formats_of(options);
  // Without one of these forms the rule file is not read here and sections_ stays empty.
  if (any_of(formats, {output_format::checkstyle, output_format::junit, output_format::html}))
    outputs->sections_ = rule_sections::load(options.rules);
  for (const output_target& target : options.outputs) {
    // The files are made before the first printer, since a printer may write as soon as it is
    // built, as the SARIF one does; a failure here returns before open() has put anything on
    // standard output.
    result<std::unique_ptr<replacing_file>> file = replacing_file::create(target.path, "the report");
    if (!file.ok()) return file.error();
    outputs->files_.push_back(std::move(file.value()));
  }

  printer_settings settings;
  settings.tool_version = VELMIR_VERSION;
  settings.sarif_category = options.sarif_category;
  // Only SARIF names files by URI; finding the work tree costs a git run.
  if (any_of(formats, {output_format::sarif})) settings.base = uri_base_of_this_process();
  // Points into the heap object that is returned, so the address still holds when its unique_ptr
  // is moved.
  settings.sections = &outputs->sections_;
  std::vector<error_lines> said;
  bool summarized = false;
  for (std::size_t index = 0; index < formats.size(); ++index) {
    const output_format format = formats[index];
    // Index 2, say, is the second --output and takes files_[1].
    settings.out = index == 0 ? stdout : outputs->files_[index - 1]->stream();
    settings.color_out = colored(options.color, settings.out);
    settings.color_err = colored(options.color, stderr);
    settings.terminal_out = platform::is_terminal(settings.out);
    settings.terminal_err = platform::is_terminal(stderr);
    const error_lines lines = error_lines_of(format);
    // With gnu on standard output and gitlab in a file, both map to texts: the first gets stderr,
    // the second null.
    const bool says = std::find(said.begin(), said.end(), lines) == said.end();
    said.push_back(lines);
    settings.err = says ? stderr : nullptr;
    const char* summary = std::getenv("GITHUB_STEP_SUMMARY");
    // Only the first github form gets the path; a second one, or an unset variable, gives an empty
    // string.
    settings.step_summary = format == output_format::github && !summarized && summary != nullptr ? summary : "";
    if (format == output_format::github) summarized = true;
    outputs->printers_.push_back(make_printer(format, settings));
  }
  return outputs;
}

void report_outputs::write(const posted_message& message) {
  for (const std::unique_ptr<message_printer>& printer : printers_) printer->write(message);
}

void report_outputs::note_host_error(const host_error& error) {
  for (const std::unique_ptr<message_printer>& printer : printers_) printer->note_host_error(error);
}

// The printers end first because they may still write closing text, as the SARIF one does, and
// commit() must find the files complete. Only the first failure is returned.
host_status report_outputs::finish(bool host_failed) {
  host_status first;
  for (const std::unique_ptr<message_printer>& printer : printers_)
    if (host_status why = printer->finish(host_failed); why && !first) first = std::move(why);
  for (const std::unique_ptr<replacing_file>& file : files_)
    if (host_status why = file->commit(); why && !first) first = std::move(why);
  return first;
}

}  // namespace velmir::host
