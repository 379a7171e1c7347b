#include "common/capture_positions.h"

#include <algorithm>
#include <cstring>

#include "filter/capture_reader.h"

namespace velmir::common {
namespace {

// The filter's cut: a line that reaches line_limit characters keeps its
// first cut_position ones and gets the mark behind them.
constexpr std::size_t line_limit = filter::line_limit;
constexpr std::size_t cut_position = filter::cut_position;
using filter::cut_mark;
// The filter posts the lines of one read (7000 bytes, so some 800 report
// lines at most) before it reads again; far more waiting means the lines
// do not belong to the messages, and they are let go.
constexpr std::size_t most_waiting = 4096;
// Digits beyond this cannot be a line of any file; such a field is not trusted.
constexpr std::uint64_t number_ceiling = std::uint64_t{1} << 62;

constexpr char field_separator = '~';
constexpr std::size_t report_fields = 4;

bool ends_line(unsigned char c) { return c == '\r' || c == '\n' || c == 0; }

// Where the first byte that ends a line lies in [at, stop), or stop: LF is
// looked for first, and CR and 0, which a report seldom holds, only before it.
std::size_t line_end_in(const char* bytes, std::size_t at, std::size_t stop) {
  const auto first = [&](char wanted, std::size_t until) {
    const void* found = std::memchr(bytes + at, wanted, until - at);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) : until;
  };
  std::size_t end = first('\n', stop);
  end = first('\r', end);
  return first('\0', end);
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A field read as the filter reads it, without its 16-bit wrap.
std::optional<std::int64_t> field_number(std::string_view field) {
  std::size_t at = 0;
  while (at < field.size() && is_space(field[at])) ++at;
  const bool negative = at < field.size() && field[at] == '-';
  if (at < field.size() && (field[at] == '+' || field[at] == '-')) ++at;
  std::uint64_t value = 0;
  for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at) {
    value = value * 10u + static_cast<std::uint64_t>(field[at] - '0');
    if (value >= number_ceiling) return std::nullopt;
  }
  const auto magnitude = static_cast<std::int64_t>(value);
  return negative ? -magnitude : magnitude;
}

// The line and column fields of a report line, split as the filter splits
// it: a run of separators counts as one and every field must be there. The
// message is all behind the one separator that the scanner writes after
// the column, "~" and all.
bool split_report_line(std::string_view line, std::string_view& line_field, std::string_view& column_field,
                       std::string_view& message) {
  if (line.empty() || line.front() != '=') return false;
  std::string_view fields[report_fields];
  std::size_t at = 0;
  for (std::string_view& field : fields) {
    while (at < line.size() && line[at] == field_separator) ++at;
    if (at == line.size()) return false;
    const std::size_t start = at;
    while (at < line.size() && line[at] != field_separator) ++at;
    field = line.substr(start, at - start);
  }
  line_field = fields[1];
  column_field = fields[2];
  message = line.substr(static_cast<std::size_t>(column_field.data() + column_field.size() - line.data()) + 1);
  return true;
}

// The text the filter posts of a message: from its first byte that is no
// separator up to the next separator.
std::string_view posted_part(std::string_view message) {
  const std::size_t start = message.find_first_not_of(field_separator);
  if (start == std::string_view::npos) return {};
  return message.substr(start, message.find(field_separator, start) - start);
}

std::int64_t true_or_posted(std::optional<std::int64_t> read, int16_t posted) {
  const bool agrees = read && static_cast<uint16_t>(*read) == static_cast<uint16_t>(posted);
  return agrees ? *read : posted;
}

}  // namespace

void capture_positions::restart() { *this = capture_positions(); }

// Runs of bytes that end no line are taken whole: byte by byte, this was
// most of what the host adds to the filter's own time on a capture. A line
// that lies whole in one run is read where it lies.
void capture_positions::served(const char* bytes, std::size_t count) {
  std::size_t at = 0;
  while (at < count) {
    if (after_limit_) {
      take_byte(static_cast<unsigned char>(bytes[at++]));
    } else if (skipping_) {
      at = line_end_in(bytes, at, count);
      if (at < count) take_byte(static_cast<unsigned char>(bytes[at++]));
    } else {
      // At most up to the limit, where take_byte cuts the line.
      const std::size_t end = line_end_in(bytes, at, std::min(count, at + (line_limit - 1 - line_.size())));
      if (line_.empty() && end < count && ends_line(static_cast<unsigned char>(bytes[end]))) {
        end_line(std::string_view(bytes + at, end - at));
        at = end + 1;
        continue;
      }
      line_.append(bytes + at, end - at);
      at = end;
      if (at < count) take_byte(static_cast<unsigned char>(bytes[at++]));
    }
  }
}

void capture_positions::served_all() {
  if (!line_.empty()) end_line_in_progress();
}

void capture_positions::take_byte(unsigned char byte) {
  if (after_limit_) {
    // The filter reads one byte beyond its limit: a line end there ends
    // the line, anything else starts the part it throws away.
    after_limit_ = false;
    if (!ends_line(byte)) skipping_ = true;
    return;
  }
  if (skipping_) {
    if (ends_line(byte)) skipping_ = false;
    return;
  }
  // The filter stops at a 0 byte that begins a line; what the host reads
  // behind it then waits for messages that never come, which is harmless.
  if (ends_line(byte)) {
    end_line_in_progress();
    return;
  }
  line_ += static_cast<char>(byte);
  if (line_.size() == line_limit) {
    line_.replace(cut_position, std::string::npos, cut_mark);
    end_line_in_progress();
    after_limit_ = true;
  }
}

void capture_positions::end_line_in_progress() {
  end_line(line_);
  line_.clear();
}

void capture_positions::end_line(std::string_view line) {
  std::string_view line_field, column_field, message;
  if (!overrun_ && split_report_line(line, line_field, column_field, message)) {
    // Most messages hold no "~": the posted text is all of them.
    const bool split = message.find(field_separator) != std::string_view::npos;
    waiting_.push_back({field_number(line_field), field_number(column_field), split ? std::string(message) : ""});
    if (waiting_.size() > most_waiting) {
      overrun_ = true;
      waiting_.clear();
    }
  }
}

report_position capture_positions::place_of(int16_t posted_line, int16_t posted_column,
                                            std::string_view posted_text) {
  if (waiting_.empty()) return {posted_line, posted_column, {}};
  read_place place = std::move(waiting_.front());
  waiting_.pop_front();
  const bool agrees = posted_part(place.message_with_separator) == posted_text;
  return {true_or_posted(place.line, posted_line), true_or_posted(place.column, posted_column),
          agrees ? std::move(place.message_with_separator) : std::string()};
}

}  // namespace velmir::common
