/*
 * Scans a text into an in-memory capture, then has the filter read that capture back and post its
 * lines through a table of callbacks. The callbacks reach their state through a thread-local
 * pointer: the reading one hands out bytes and shows the same bytes to the position tracker, which
 * the posting of a hit then asks for its place. Suppressed hits are dropped last, once the whole
 * capture is posted.
 */
#include "lsp/document_hits.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "filter/capture_reader.h"
#include "filter/message_posting.h"
#include "host/capture/capture_positions.h"
#include "lsp/suppressed_hits.h"

namespace velmir::lsp {
namespace {

// The filter's services take no context of their own: the capture being
// read is the calling thread's.
struct capture_serving {
  std::string_view capture;
  std::size_t served = 0;
  host::capture_positions positions;
  document_scan* scan;
};

// Set by post_capture just while the filter runs. The callbacks use it without a null check, so
// they must run within that call and on the same thread.
thread_local capture_serving* serving = nullptr;

int16_t read_capture(int16_t /*handle*/, void* buffer, int16_t count) {
  const std::size_t left = serving->capture.size() - serving->served;
  // A negative count is raised to 0 before the cast, since -1 would become a huge size_t. With 10
  // bytes left and a count of 4, 4 are given; the result is at most 32767, so it fits the int16_t
  // returned.
  const std::size_t given = std::min(left, static_cast<std::size_t>(std::max<int16_t>(count, 0)));
  std::memcpy(buffer, serving->capture.data() + serving->served, given);
  serving->served += given;
  if (given > 0)
    serving->positions.served(static_cast<const char*>(buffer), given);
  else
    serving->positions.served_all();
  return static_cast<int16_t>(given);
}

// No exception may unwind through the filter's frames.
int16_t post_located_message(int16_t /*kind*/, const located_message* message) {
  try {
    host::report_position place = serving->positions.place_of(message->line, message->column, message->text);
    serving->scan->hits.push_back({place.line, place.column, message->text, std::move(place.whole_text)});
    return 1;
  } catch (const std::bad_alloc&) {
    serving->scan->failed = true;
    return 0;
  }
}

int16_t post_text(const char* text) {
  try {
    serving->scan->notes.emplace_back(text);
    return 1;
  } catch (const std::bad_alloc&) {
    serving->scan->failed = true;
    return 0;
  }
}

// Only reading and posting are asked for while lines are posted.
struct service_table {
  host_service slots[VELMIR_SERVICE_SLOTS] = {};
  service_table() {
    slots[VELMIR_SLOT_READ_FILE] = reinterpret_cast<host_service>(&read_capture);
    slots[VELMIR_SLOT_POST_LOCATED_MESSAGE] = reinterpret_cast<host_service>(&post_located_message);
    slots[VELMIR_SLOT_POST_TEXT] = reinterpret_cast<host_service>(&post_text);
  }
};

void post_capture(std::string_view capture, document_scan& scan) {
  static const service_table services;
  capture_serving here{capture, 0, {}, &scan};
  serving = &here;
  static thread_local uint8_t read_buffer[filter::capture_read_size];
  filter::capture_reader reader{};
  filter::start_capture(reader, services.slots, 0, read_buffer);
  filter::post_captured_lines(reader);
  serving = nullptr;
}

}  // namespace

document_scan scan_document(const velmir::rule_run& rules, const std::string& name, std::string_view text) {
  document_scan scan;
  std::string capture;
  velmir::memory_sink sink(capture);
  const velmir::scan_result result = rules.scan(velmir::source::in_memory(name.c_str(), text), sink);
  // A scan that did not complete is only flagged: what it had already written to the capture is
  // still posted.
  if (result.outcome != velmir::scan_outcome::completed) scan.failed = true;
  post_capture(capture, scan);
  drop_suppressed_hits(text, scan.hits);
  return scan;
}

}  // namespace velmir::lsp
