// The output forms the host can write, by the names the command line uses.
// Adding a form: a value here, its row in output_form_names, and its
// printer in host/print/printers.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmir::host {

enum class output_format { gnu, json, sarif, github, gitlab, checkstyle, junit, html };

struct output_form_name {
  std::string_view name;
  output_format format;
};

inline constexpr output_form_name output_form_names[] = {
    {"gnu", output_format::gnu},         {"json", output_format::json},     {"sarif", output_format::sarif},
    {"github", output_format::github},   {"gitlab", output_format::gitlab}, {"checkstyle", output_format::checkstyle},
    {"junit", output_format::junit},     {"html", output_format::html},
};

std::optional<output_format> format_named(std::string_view name);

// "gnu, json, ... or html", for messages.
std::string format_names_listed();

}  // namespace velmir::host
