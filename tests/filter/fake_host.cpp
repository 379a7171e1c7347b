/*
 * Stands in for the host that the filter calls: it hands out a table of service functions, serves
 * a capture from memory and records the calls it gets as text. A call through the table lands in a
 * static function of binding, which finds its fake_host in bound_hosts and passes the arguments on
 * to the member of the same name. That member records the call first and only then decides whether
 * to fail, so failed calls appear in the record too. Tests compare these records with expected
 * texts, and text_post, message_post and pointer_text build both sides, so a change of format
 * reaches them together.
 */
#include "fake_host.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace velmir::test {
namespace {

// A null entry is free. A host's index here is also the template argument of the binding that
// serves it.
fake_host* bound_hosts[fake_host::max_hosts];

// Null is recorded without quotes, which keeps it apart from the text "null".
std::string quoted(const char* text) {
  if (text == nullptr) return "null";
  std::string result = "\"";
  return result.append(text).append("\"");
}

// The services of the host bound at index Host. Services are plain function
// pointers without a context, so each binding needs functions of its own.
template <int Host>
struct binding {
  static fake_host& host() { return *bound_hosts[Host]; }

  static int16_t VELMIR_CALL run_program(void* param1, void* param2, const char* path) {
    return host().run_program(param1, param2, path);
  }
  static void VELMIR_CALL begin_output() { host().begin_output(); }
  static int16_t VELMIR_CALL open_file(const char* path, int16_t mode) {
    return host().open_file(path, mode);
  }
  static int16_t VELMIR_CALL read_file(int16_t handle, void* buffer, int16_t count) {
    return host().read_file(handle, buffer, count);
  }
  static int16_t VELMIR_CALL close_file(int16_t handle) { return host().close_file(handle); }
  static int16_t VELMIR_CALL delete_file(const char* path) { return host().delete_file(path); }
  static uint16_t VELMIR_CALL alloc_block(uint16_t flags, uint32_t size) {
    return host().alloc_block(flags, size);
  }
  static void* VELMIR_CALL lock_block(uint16_t handle) { return host().lock_block(handle); }
  static int16_t VELMIR_CALL unlock_block(uint16_t handle) { return host().unlock_block(handle); }
  static uint16_t VELMIR_CALL free_block(uint16_t handle) { return host().free_block(handle); }
  static int16_t VELMIR_CALL post_located_message(int16_t kind, const located_message* message) {
    return host().post_located_message(kind, message);
  }
  static int16_t VELMIR_CALL post_text(const char* text) { return host().post_text(text); }
  // One function for each slot, since a service gets no argument that would tell it which slot was
  // called.
  template <int Slot>
  static void VELMIR_CALL unused() {
    host().unused_slot(Slot);
  }

  // The table holds a single pointer type, so a caller must cast an entry back to the service's
  // real signature before calling it.
  template <typename Service>
  static host_service slot(Service service) {
    return reinterpret_cast<host_service>(service);
  }

  template <std::size_t... Slot>
  static void fill_unused(host_service* table, std::index_sequence<Slot...>) {
    ((table[Slot] = &unused<Slot>), ...);
  }

  static void fill(host_service* table) {
    // This has to come first: it writes every slot, and the assignments below then replace those
    // that have a real service.
    fill_unused(table, std::make_index_sequence<VELMIR_SERVICE_SLOTS>());
    table[VELMIR_SLOT_OPEN_FILE] = slot(&open_file);
    table[VELMIR_SLOT_READ_FILE] = slot(&read_file);
    table[VELMIR_SLOT_CLOSE_FILE] = slot(&close_file);
    table[VELMIR_SLOT_DELETE_FILE] = slot(&delete_file);
    table[VELMIR_SLOT_RUN_PROGRAM] = slot(&run_program);
    table[VELMIR_SLOT_ALLOC_BLOCK] = slot(&alloc_block);
    table[VELMIR_SLOT_LOCK_BLOCK] = slot(&lock_block);
    table[VELMIR_SLOT_UNLOCK_BLOCK] = slot(&unlock_block);
    table[VELMIR_SLOT_FREE_BLOCK] = slot(&free_block);
    table[VELMIR_SLOT_POST_LOCATED_MESSAGE] = slot(&post_located_message);
    table[VELMIR_SLOT_BEGIN_OUTPUT] = slot(&begin_output);
    table[VELMIR_SLOT_POST_TEXT] = slot(&post_text);
  }
};

// Turns an index known only at run time into a template argument: entry i is the fill function of
// binding<i>.
template <std::size_t... Host>
constexpr std::array<void (*)(host_service*), sizeof...(Host)> table_fillers(
    std::index_sequence<Host...>) {
  return {&binding<Host>::fill...};
}

constexpr auto fill_table_of_binding =
    table_fillers(std::make_index_sequence<fake_host::max_hosts>());

}  // namespace

// The form of %p differs between platforms, so expected texts must come from here rather than be
// written out.
std::string pointer_text(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  return text;
}

std::string text_post(const std::string& text) { return "post_text(\"" + text + "\")"; }

// The kind is fixed at -1 because post_located_message records any other kind as malformed.
std::string message_post(const std::string& text, const std::string& file, int column, int line) {
  return "post_located_message(-1, {text \"" + text + "\", file \"" + file + "\", column " +
         std::to_string(column) + ", line " + std::to_string(line) + "})";
}

// Takes the first free index, so max_hosts limits the hosts alive at one time, not those made in a
// whole run. The index must be known before the table can be filled.
fake_host::fake_host() : table_(new host_service[VELMIR_SERVICE_SLOTS]) {
  auto free_binding = std::find(std::begin(bound_hosts), std::end(bound_hosts), nullptr);
  if (free_binding == std::end(bound_hosts)) throw std::logic_error("too many fake hosts at once");
  *free_binding = this;
  binding_ = static_cast<int>(free_binding - std::begin(bound_hosts));
  fill_table_of_binding[binding_](table_.get());
}

// Frees the index for a later host. The services of this table must not be called after this, as
// they would find null or another host.
fake_host::~fake_host() { bound_hosts[binding_] = nullptr; }

int fake_host::count(std::string_view service_name) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
    // The "(" must follow directly, so that "read" does not count calls of "read_file". The size
    // check keeps the index within the call's text.
    return call.size() > service_name.size() && call.compare(0, service_name.size(), service_name) == 0 &&
           call[service_name.size()] == '(';
  }));
}

int16_t fake_host::run_program(void* run_param1, void* run_param2, const char* output_path) {
  calls.push_back("run_program(" + pointer_text(run_param1) + ", " + pointer_text(run_param2) +
                  ", " + quoted(output_path) + ")");
  // Runs after the call is recorded and before the result is decided, so a test can act in the
  // middle of the run, even one that then fails.
  if (while_running) while_running();
  return fails(service::run_program) ? -1 : 0;
}

void fake_host::begin_output() { calls.push_back("begin_output()"); }

// Opens nothing but the capture path, and only while a capture is set, so it fails after
// delete_file has removed the capture. The mode is just recorded. Each successful open starts
// again at the first byte.
int16_t fake_host::open_file(const char* path, int16_t mode) {
  calls.push_back("open_file(" + quoted(path) + ", " + std::to_string(mode) + ")");
  if (fails(service::open_file) || !capture || path == nullptr ||
      std::strcmp(path, VELMIR_CAPTURE_PATH) != 0)
    return -1;
  read_offset_ = 0;
  return capture_handle;
}

int16_t fake_host::read_file(int16_t handle, void* buffer, int16_t count) {
  // Without the null check, a null buffer would pass for the block while none is allocated.
  const bool into_block = block_ != nullptr && buffer == block_.get();
  calls.push_back("read_file(" + std::to_string(handle) + ", " + (into_block ? "block" : "other") +
                  ", " + std::to_string(count) + ")");
  // Counts from 0 over the host's whole life, failed reads included, and opening again does not
  // reset it. A failing_read of 1 is therefore the second read.
  const int read_index = reads_++;
  if (fails(service::read_file) || failing_read == read_index) {
    // The X's make it visible if a caller uses the buffer despite the failure. The lower bound of
    // 0 keeps a negative count from turning into a huge size.
    std::memset(buffer, 'X', static_cast<std::size_t>(std::max<int16_t>(count, 0)));
    return fails(service::read_file) ? int16_t{-1} : failing_read_result;
  }
  if (!capture || handle != capture_handle || count < 0) return -1;
  std::size_t placed = std::min(capture->size() - read_offset_, static_cast<std::size_t>(count));
  // With chunk sizes 3, 4, 1 and 100, a capture of 18 bytes arrives as 3, 4, 1 and 10 bytes, and
  // every later read places 0, which is the end.
  if (static_cast<std::size_t>(read_index) < chunk_sizes.size())
    placed = std::min(placed, chunk_sizes[static_cast<std::size_t>(read_index)]);
  std::memcpy(buffer, capture->data() + read_offset_, placed);
  read_offset_ += placed;
  return static_cast<int16_t>(placed);
}

int16_t fake_host::close_file(int16_t handle) {
  calls.push_back("close_file(" + std::to_string(handle) + ")");
  return fails(service::close_file) ? -1 : 0;
}

int16_t fake_host::delete_file(const char* path) {
  calls.push_back("delete_file(" + quoted(path) + ")");
  if (fails(service::delete_file)) return -1;
  // Later opens and reads then return -1, as for a file that is gone.
  if (path != nullptr && std::strcmp(path, VELMIR_CAPTURE_PATH) == 0) capture.reset();
  return 0;
}

uint16_t fake_host::alloc_block(uint16_t flags, uint32_t size) {
  calls.push_back("alloc_block(" + std::to_string(flags) + ", " + std::to_string(size) + ")");
  if (fails(service::alloc_block)) return 0;
  // Not zeroed, like a real host's memory.
  block_.reset(new unsigned char[size]);
  std::memset(block_.get(), 'B', size);
  return block_handle;
}

void* fake_host::lock_block(uint16_t handle) {
  calls.push_back("lock_block(" + std::to_string(handle) + ")");
  // The result is also null before alloc_block and after free_block, when there is no block.
  if (fails(service::lock_block) || handle != block_handle) return nullptr;
  return block_.get();
}

int16_t fake_host::unlock_block(uint16_t handle) {
  calls.push_back("unlock_block(" + std::to_string(handle) + ")");
  return fails(service::unlock_block) ? -1 : 0;
}

// Failure is reported by giving the handle back and success by 0, unlike the -1 of the file
// services. An unknown handle frees nothing but still gives 0.
uint16_t fake_host::free_block(uint16_t handle) {
  calls.push_back("free_block(" + std::to_string(handle) + ")");
  if (fails(service::free_block)) return handle;
  if (handle == block_handle) block_.reset();
  return 0;
}

int16_t fake_host::post_located_message(int16_t kind, const located_message* message) {
  // The pointers are checked before message_post makes strings of them, since a std::string must
  // not be built from null. A malformed call is recorded in a form that no expected post matches.
  if (kind != -1 || message == nullptr || message->text == nullptr || message->file == nullptr)
    calls.push_back("post_located_message(" + std::to_string(kind) + ", malformed)");
  else
    calls.push_back(message_post(message->text, message->file, message->column, message->line));
  return fails(service::post_located_message) ? -1 : 0;
}

int16_t fake_host::post_text(const char* text) {
  calls.push_back(text == nullptr ? std::string("post_text(null)") : text_post(text));
  return fails(service::post_text) ? -1 : 0;
}

void fake_host::unused_slot(int slot) { calls.push_back("unused_slot(" + std::to_string(slot) + ")"); }

}  // namespace velmir::test
