// Fuzzes the filter's capture reader with its line handling. The input's
// first byte tells how many refills are scripted and the next bytes script
// them, one byte each: 255 a failing read (-1), 254 a read that claims more
// than it was asked for, 253 a read that places nothing, any other value the
// most bytes that read places. Further reads place as much as they are
// asked for. The rest of the input is the capture file.
//
// Checked: the posts equal those of a model written from the line rules;
// no posted line is longer than 132 characters; a line of at most 132
// characters without "=" arrives unchanged; the reader never reads a byte
// that no refill placed, nor reads again after a read failed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture_reader.h"
#include "host_interface.h"
#include "message_posting.h"

#include "fuzz_check.h"

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

namespace {

using velmir_fuzz::check;

constexpr std::size_t read_buffer_size = 8192;
constexpr int16_t capture_handle = 3;
constexpr std::size_t longest_posted_line = 132;
constexpr std::string_view read_failure_notice = "Pelliner.DLL: Cannot read the captured output.";

// What one scripted read returns; a count from 0 to 7000 is what it places.
struct refill_script {
  std::vector<int> results;
  std::string_view capture;
};

refill_script parse(std::string_view data) {
  refill_script script;
  if (data.empty()) return script;
  std::size_t count = static_cast<unsigned char>(data[0]) % 17;
  data.remove_prefix(1);
  for (; count > 0 && !data.empty(); --count, data.remove_prefix(1)) {
    switch (static_cast<unsigned char>(data[0])) {
      case 255: script.results.push_back(-1); break;
      case 254: script.results.push_back(velmir::filter::capture_read_size + 1); break;
      case 253: script.results.push_back(0); break;
      default: script.results.push_back(static_cast<unsigned char>(data[0])); break;
    }
  }
  script.capture = data;
  return script;
}

// Serves the capture to one read after the other as the script says.
class scripted_capture {
 public:
  explicit scripted_capture(const refill_script& script) : script_(script) {}

  // The result of the next read; `placed` receives the bytes it places.
  int next_read(std::string_view& placed) {
    std::size_t left = script_.capture.size() - offset_;
    int result = reads_ < script_.results.size() ? script_.results[reads_]
                                                 : velmir::filter::capture_read_size;
    ++reads_;
    placed = {};
    if (result < 0 || result > velmir::filter::capture_read_size) return result;
    placed = script_.capture.substr(offset_, std::min<std::size_t>(static_cast<std::size_t>(result), left));
    offset_ += placed.size();
    return static_cast<int>(placed.size());
  }

 private:
  const refill_script& script_;
  std::size_t reads_ = 0;
  std::size_t offset_ = 0;
};

struct post {
  bool located;
  std::string text, file;
  int16_t line, column;
  bool operator==(const post&) const = default;
};

std::string describe(const std::vector<post>& posts) {
  std::string text;
  for (const post& p : posts) {
    if (p.located)
      text += "located{" + p.file + "|" + std::to_string(p.line) + "|" + std::to_string(p.column) + "|" + p.text + "}\n";
    else
      text += "text{" + p.text + "}\n";
  }
  return text;
}

// ---- The fake host that the reader runs against.

struct fake_host {
  explicit fake_host(const refill_script& script) : capture(script) {}
  scripted_capture capture;
  std::unique_ptr<std::uint8_t[]> buffer{new std::uint8_t[read_buffer_size]};
  bool read_failed = false;
  std::vector<post> posts;
};

fake_host* host = nullptr;

int16_t VELMIR_CALL read_file(int16_t handle, void* buffer, int16_t count) {
  check(handle == capture_handle, "read_file gets the capture handle");
  check(buffer == host->buffer.get(), "read_file gets the read buffer");
  check(count == velmir::filter::capture_read_size, "read_file is asked for 7000 bytes");
  check(!host->read_failed, "read_file is not called again after it failed");
  std::string_view placed;
  int result = host->capture.next_read(placed);
  ASAN_UNPOISON_MEMORY_REGION(host->buffer.get(), read_buffer_size);
  // The bytes that no read placed are off limits, also for reads without ASan.
  std::memset(host->buffer.get(), 0xa5, read_buffer_size);
  if (!placed.empty()) std::memcpy(host->buffer.get(), placed.data(), placed.size());
  ASAN_POISON_MEMORY_REGION(host->buffer.get() + placed.size(), read_buffer_size - placed.size());
  if (result < 0 || result > velmir::filter::capture_read_size) host->read_failed = true;
  return static_cast<int16_t>(result);
}

void check_posted_length(const char* text) {
  check(std::strlen(text) <= longest_posted_line, "no posted line is longer than 132 characters");
}

int16_t VELMIR_CALL post_located_message(int16_t kind, const located_message* message) {
  check(kind == -1, "a located message is posted with kind -1");
  check(message != nullptr && message->text != nullptr && message->file != nullptr,
        "a located message has its text and file");
  check_posted_length(message->text);
  check_posted_length(message->file);
  host->posts.push_back({true, message->text, message->file, message->line, message->column});
  return 1;
}

int16_t VELMIR_CALL post_text(const char* text) {
  check(text != nullptr, "a posted text is there");
  check_posted_length(text);
  host->posts.push_back({false, text, {}, 0, 0});
  return 1;
}

void VELMIR_CALL unexpected_service() { velmir_fuzz::fail("the reader calls only its three services"); }

struct service_table {
  host_service slots[VELMIR_SERVICE_SLOTS];
  service_table() {
    for (host_service& slot : slots) slot = &unexpected_service;
    slots[VELMIR_SLOT_READ_FILE] = reinterpret_cast<host_service>(&read_file);
    slots[VELMIR_SLOT_POST_LOCATED_MESSAGE] = reinterpret_cast<host_service>(&post_located_message);
    slots[VELMIR_SLOT_POST_TEXT] = reinterpret_cast<host_service>(&post_text);
  }
};

// ---- The model: the line rules, one character at a time.

bool ends_line(int c) { return c == '\r' || c == '\n' || c == 0; }

class model_reader {
 public:
  explicit model_reader(const refill_script& script) : capture_(script) {}

  int next_char() {
    if (position_ < block_.size()) return static_cast<unsigned char>(block_[position_++]);
    if (failed_) return 0;
    std::string_view placed;
    int result = capture_.next_read(placed);
    if (result < 0 || result > velmir::filter::capture_read_size) {
      failed_ = true;
      return 0;
    }
    if (placed.empty()) return 0;
    block_ = placed;
    position_ = 0;
    return static_cast<unsigned char>(block_[position_++]);
  }

  std::optional<std::string> next_line() {
    std::string line;
    int c;
    while (!ends_line(c = next_char()) && line.size() < 133) line += static_cast<char>(c);
    if (line.size() == 133) {
      // Only a 134th character that is no line end means the line goes on.
      if (!ends_line(c)) {
        while (!ends_line(next_char())) {
        }
      }
      return line.substr(0, 125) + "......";
    }
    if (line.empty() && c == 0) return std::nullopt;
    return line;
  }

  bool failed() const { return failed_; }

 private:
  scripted_capture capture_;
  std::string_view block_;
  std::size_t position_ = 0;
  bool failed_ = false;
};

int16_t model_number(std::string_view field) {
  std::size_t at = 0;
  while (at < field.size() && std::string_view(" \t\n\v\f\r").find(field[at]) != std::string_view::npos) ++at;
  bool negative = at < field.size() && field[at] == '-';
  if (at < field.size() && (field[at] == '-' || field[at] == '+')) ++at;
  std::uint32_t value = 0;
  for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at)
    value = value * 10 + static_cast<std::uint32_t>(field[at] - '0');
  if (negative) value = ~value + 1;
  return static_cast<int16_t>(value & 0xffff);
}

std::optional<post> model_post(const std::string& line) {
  if (line.empty()) return std::nullopt;
  if (line[0] != '=') return post{false, line, {}, 0, 0};
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (fields.size() < 4) {
    at = line.find_first_not_of('~', at);
    if (at == std::string::npos) break;
    std::size_t end = std::min(line.find('~', at), line.size());
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  if (fields.size() < 4) return post{false, line, {}, 0, 0};
  return post{true, fields[3], fields[0].substr(1), model_number(fields[1]), model_number(fields[2])};
}

std::vector<post> model_posts(const refill_script& script) {
  model_reader reader(script);
  std::vector<post> posts;
  while (auto line = reader.next_line()) {
    if (auto p = model_post(*line)) posts.push_back(*p);
  }
  if (reader.failed()) posts.push_back({false, std::string(read_failure_notice), {}, 0, 0});
  return posts;
}

// ---- A check that needs no model: in a capture of short lines, read
// without trouble, every line without "=" is posted as it stands.

bool reads_plainly(const refill_script& script) {
  for (int result : script.results) {
    if (result <= 0 || result > velmir::filter::capture_read_size) return false;
  }
  if (script.capture.find('\0') != std::string_view::npos) return false;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i <= script.capture.size(); ++i) {
    if (i == script.capture.size() || script.capture[i] == '\r' || script.capture[i] == '\n') {
      if (i - line_start > longest_posted_line) return false;
      line_start = i + 1;
    }
  }
  return true;
}

void check_short_lines_arrive_unchanged(const refill_script& script, const std::vector<post>& posts) {
  std::vector<std::string> expected, posted;
  std::string_view rest = script.capture;
  while (!rest.empty()) {
    std::size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.find('=') == std::string_view::npos) expected.emplace_back(line);
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  for (const post& p : posts) {
    if (!p.located && p.text.find('=') == std::string::npos) posted.push_back(p.text);
  }
  check(posted == expected, "every line of at most 132 characters without \"=\" arrives unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const refill_script script = parse({reinterpret_cast<const char*>(data), size});
  static const service_table services;
  fake_host fake(script);
  host = &fake;

  velmir::filter::capture_reader reader{};
  velmir::filter::start_capture(reader, services.slots, capture_handle, fake.buffer.get());
  velmir::filter::post_captured_lines(reader);
  ASAN_UNPOISON_MEMORY_REGION(fake.buffer.get(), read_buffer_size);
  host = nullptr;

  std::vector<post> expected = model_posts(script);
  if (fake.posts != expected)
    velmir_fuzz::fail_differs("the posts follow the line rules", describe(expected), describe(fake.posts));
  if (reads_plainly(script)) check_short_lines_arrive_unchanged(script, fake.posts);
  return 0;
}
