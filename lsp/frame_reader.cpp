/*
 * Cuts a byte stream into message bodies by their Content-Length headers. next() looks for the end
 * of a header in buffer_, has fill() append input until it is there, parses the header and takes
 * the body off the front. Bytes read beyond one message stay in buffer_ for the next call. A body
 * above the limit is dropped piece by piece and reading goes on; every other failure, and the end
 * of input, sets broken_, after which next() reads nothing more and gives only end.
 */
#include "lsp/frame_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace velmir::lsp {
namespace {

constexpr std::size_t read_size = 64 * 1024;
constexpr std::string_view header_end = "\r\n\r\n";

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

struct header_reading {
  bool has_length = false;
  std::size_t length = 0;
  std::string error;
};

// Digits only, and few enough that they cannot overflow.
bool parse_length(std::string_view value, std::size_t& length) {
  // Fifteen digits reach at most 999,999,999,999,999, far inside a 64-bit range. A sign is
  // refused, while leading zeros are taken: "042" goes through 0 and 4 to 42.
  if (value.empty() || value.size() > 15) return false;
  length = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  return true;
}

// A client that ends its lines by LF alone would wait for ever for an
// answer to a header that never ends.
bool has_bare_line_feed(std::string_view header) {
  for (std::size_t at = header.find('\n'); at != std::string_view::npos; at = header.find('\n', at + 1))
    if (at == 0 || header[at - 1] != '\r') return true;
  return false;
}

header_reading read_header(std::string_view header) {
  header_reading reading;
  while (!header.empty()) {
    const std::size_t end = header.find("\r\n");
    const std::string_view line = header.substr(0, end);
    // The last line has no CR LF of its own, as next() cuts the header before its end mark; the
    // view is then emptied to end the loop.
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      reading.error = "a header line without a colon: \"" + std::string(line) + "\"";
      return reading;
    }
    if (!same_name(trimmed(line.substr(0, colon)), "Content-Length")) continue;
    std::size_t length = 0;
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (!parse_length(value, length)) {
      reading.error = "Content-Length is not a number: \"" + std::string(value) + "\"";
      return reading;
    }
    // A repeated header is accepted if it names the same length; 5 and then 7 would leave the end
    // of the body undecided.
    if (reading.has_length && length != reading.length) {
      reading.error = "two different Content-Length headers";
      return reading;
    }
    reading.has_length = true;
    reading.length = length;
  }
  if (!reading.has_length) reading.error = "a message header without Content-Length";
  return reading;
}

}  // namespace

frame_reader::fill_result frame_reader::fill() {
  char chunk[read_size];
  const long got = read_(chunk, sizeof chunk);
  if (got < 0) return fill_result::error;
  if (got == 0) return fill_result::end;
  buffer_.append(chunk, static_cast<std::size_t>(got));
  return fill_result::more;
}

frame frame_reader::fail(frame::kind type, std::string error) {
  // skip_body() has taken the whole body by the time it reports too_large, so the next header
  // starts at the front of buffer_.
  if (type != frame::kind::too_large) broken_ = true;
  return {type, {}, std::move(error)};
}

frame frame_reader::skip_body(std::size_t length) {
  std::size_t left = length;
  for (;;) {
    // Never more than the rest of the body: with 10 bytes left and 30 buffered, 20 stay for the
    // next message.
    const std::size_t taken = std::min(left, buffer_.size());
    buffer_.erase(0, taken);
    left -= taken;
    if (left == 0) break;
    const fill_result filled = fill();
    if (filled == fill_result::error) return fail(frame::kind::read_error, std::strerror(errno));
    if (filled == fill_result::end) return fail(frame::kind::truncated, "the input ended inside a message body");
  }
  return fail(frame::kind::too_large, "a message of " + std::to_string(length) + " bytes, more than the " +
                                          std::to_string(body_limit_) + " bytes taken");
}

frame frame_reader::next() {
  if (broken_) return {frame::kind::end, {}, {}};
  std::size_t header_length;
  for (;;) {
    header_length = buffer_.find(header_end);
    // Once the end of the header is found, only the bytes before it are looked at, so line feeds
    // in a buffered body do not count.
    if (has_bare_line_feed(std::string_view(buffer_).substr(0, header_length)))
      return fail(frame::kind::bad_header, "a header line ended by LF alone, not by CR LF");
    if (header_length != std::string::npos) break;
    if (buffer_.size() > max_header_bytes) return fail(frame::kind::bad_header, "a message header without its end");
    const fill_result filled = fill();
    if (filled == fill_result::error) return fail(frame::kind::read_error, std::strerror(errno));
    if (filled == fill_result::end) {
      if (buffer_.empty()) return fail(frame::kind::end, {});
      return fail(frame::kind::truncated, "the input ended inside a message header");
    }
  }
  // The check in the loop is passed over when one read brings the end along: a header of 10,000
  // bytes can arrive whole in a 65,536-byte chunk.
  if (header_length > max_header_bytes) return fail(frame::kind::bad_header, "a message header that is too long");
  const header_reading header = read_header(std::string_view(buffer_).substr(0, header_length));
  if (!header.error.empty()) return fail(frame::kind::bad_header, header.error);
  buffer_.erase(0, header_length + header_end.size());
  if (header.length > body_limit_) return skip_body(header.length);
  // Part of the body, or all of it, may have come with the header; a length of 0 reads nothing and
  // gives an empty body.
  while (buffer_.size() < header.length) {
    const fill_result filled = fill();
    if (filled == fill_result::error) return fail(frame::kind::read_error, std::strerror(errno));
    if (filled == fill_result::end) return fail(frame::kind::truncated, "the input ended inside a message body");
  }
  frame message{frame::kind::message, buffer_.substr(0, header.length), {}};
  buffer_.erase(0, header.length);
  return message;
}

}  // namespace velmir::lsp
