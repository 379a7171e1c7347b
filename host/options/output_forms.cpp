/*
 * Looks up output forms in the table output_form_names, by exact name or as a list for messages.
 */
#include "host/options/output_forms.h"

#include <iterator>

namespace velmir::host {

std::optional<output_format> format_named(std::string_view name) {
  for (const output_form_name& form : output_form_names)
    if (form.name == name) return form.format;
  return std::nullopt;
}

std::string format_names_listed() {
  std::string listed;
  const std::size_t count = std::size(output_form_names);
  for (std::size_t index = 0; index < count; ++index) {
    // With three names a, b and c this gives "a, b or c".
    if (index > 0) listed += index + 1 == count ? " or " : ", ";
    listed += output_form_names[index].name;
  }
  return listed;
}

}  // namespace velmir::host
