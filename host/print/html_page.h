// The fixed parts of the HTML report: its style and its script, written
// inline so that the page fetches nothing and works offline and from a file.
// The script only reads the page: every text it works on was escaped by the
// printer, and it writes none back as markup.
#pragma once

#include <string_view>

namespace velmir::host {

// From the doctype to the opening of the body.
extern const std::string_view html_page_head;
// The filter and the picks that set it, with its script element.
extern const std::string_view html_page_script;

}  // namespace velmir::host
