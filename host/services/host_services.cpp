#include "host/services/host_services.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "host/services/dos_path.h"
#include "host/platform/file_access.h"
#include "host/road/scan_road.h"

namespace velmir::host {
namespace {

// Each filter instance runs on a thread of its own, with a context of its own.
thread_local host_context* current = nullptr;

int16_t result_of(bool done) { return done ? 1 : 0; }

// Once the filter has read a capture that was handed over while its scan
// went on, or has let it go: the scan's end and what went wrong in it.
void tell_later_end(host_context& context) {
  if (!context.later_end) return;
  const scan_road::outcome end = context.later_end->wait();
  context.later_end.reset();
  if (end.problem) context.errors.push_back(*end.problem);
}

// Maps a path from the filter; a refusal is a host error, because the
// filter the host runs never asks for anything but drive C:.
dos_path_mapping map_for(const char* service, const char* dos_path) {
  dos_path_mapping mapped = dos_path != nullptr
                                ? map_dos_path(dos_path, current->drive_c)
                                : dos_path_mapping{{}, "no path was given"};
  if (!mapped.accepted()) current->errors.emplace_back(std::string(service) + ": " + mapped.refusal);
  return mapped;
}

// The capture's bytes pass through capture_positions on their way to the
// filter, which learns the true line and column of each report line.
int16_t VELMIR_CALL open_file(const char* path, int16_t mode) {
  const dos_path_mapping mapped = map_for("open_file", path);
  if (!mapped.accepted()) return -1;
  memory_captures::bytes in_memory = current->captures.find(mapped.host_path);
  memory_captures::stream streamed = in_memory ? nullptr : current->captures.find_stream(mapped.host_path);
  const int16_t handle = in_memory  ? current->files.open(std::move(in_memory), mode)
                         : streamed ? current->files.open(std::move(streamed), mode)
                                    : current->files.open(mapped.host_path, mode);
  if (handle >= 0 && mapped.host_path == current->capture_path) {
    current->capture_handle = handle;
    current->positions.restart();
  }
  return handle;
}

int16_t VELMIR_CALL read_file(int16_t handle, void* buffer, int16_t count) {
  const int16_t got = current->files.read(handle, buffer, count);
  if (handle == current->capture_handle) {
    if (got > 0) {
      current->positions.served(static_cast<const char*>(buffer), static_cast<std::size_t>(got));
    } else {
      current->positions.served_all();
      tell_later_end(*current);
    }
  }
  return got;
}

int16_t VELMIR_CALL close_file(int16_t handle) {
  const bool capture = handle == current->capture_handle;
  if (capture) current->capture_handle = -1;
  const bool closed = current->files.close(handle);
  if (capture) tell_later_end(*current);
  return result_of(closed);
}

int16_t VELMIR_CALL delete_file(const char* path) {
  const dos_path_mapping mapped = map_for("delete_file", path);
  if (!mapped.accepted()) return 0;
  return result_of(current->captures.remove(mapped.host_path) || !platform::remove_file(mapped.host_path));
}

int16_t VELMIR_CALL run_program(void* run_param1, void* run_param2, const char* output_path) {
  if (run_param2 != current->road ||
      reinterpret_cast<std::uintptr_t>(run_param1) != current->current_run) {
    current->errors.emplace_back("run_program: the run values are not those of this run");
    return -1;
  }
  const dos_path_mapping mapped = map_for("run_program", output_path);
  if (!mapped.accepted()) return -1;
  current->capture_path = mapped.host_path;
  scan_road::outcome outcome = current->road->run_into(current->current_run, mapped.host_path);
  if (outcome.problem) current->errors.push_back(std::move(*outcome.problem));
  if (outcome.could_not_start) current->stop = true;
  current->later_end = std::move(outcome.later);
  return outcome.status;
}

uint16_t VELMIR_CALL alloc_block(uint16_t flags, uint32_t size) {
  return current->blocks.alloc(flags, size);
}

void* VELMIR_CALL lock_block(uint16_t handle) { return current->blocks.lock(handle); }

int16_t VELMIR_CALL unlock_block(uint16_t handle) {
  return result_of(current->blocks.unlock(handle));
}

uint16_t VELMIR_CALL free_block(uint16_t handle) {
  return static_cast<uint16_t>(result_of(current->blocks.free(handle)));
}

// The kind is -1 from the filter; the host has only the one kind of
// located message, so it takes any. The file shown is the one the user
// gave: the scanner was given a short alias of it.
int16_t VELMIR_CALL post_located_message(int16_t /*kind*/, const located_message* message) {
  if (message == nullptr || message->text == nullptr || message->file == nullptr) {
    current->errors.emplace_back("post_located_message: a located message without its text or file");
    return 0;
  }
  const common::report_position place = current->positions.place_of(message->line, message->column, message->text);
  current->deliver(
      {posted_message::kind::hit, message->text, current->source, place.line, place.column, place.whole_text});
  return 1;
}

// Messages are already told apart per RUN, so there is nothing to start.
void VELMIR_CALL begin_output() {}

int16_t VELMIR_CALL post_text(const char* text) {
  if (text == nullptr) {
    current->errors.emplace_back("post_text: no text was given");
    return 0;
  }
  current->deliver({posted_message::kind::text, text, current->source, 0, 0});
  return 1;
}

template <int slot>
void VELMIR_CALL trap() {
  current->errors.emplace_back("unexpected call of host service " + std::to_string(slot));
}

template <typename function>
host_service as_slot(function* service) {
  return reinterpret_cast<host_service>(service);
}

// No exception may unwind into the filter's frames: a service that cannot
// allocate marks the run and gives the filter its failure result. Without
// a context there is nothing to serve, so the failure result too.
template <auto service, auto failure>
struct guarded;

template <typename result, typename... arguments, result(VELMIR_CALL* service)(arguments...), auto failure>
struct guarded<service, failure> {
  static result VELMIR_CALL call(arguments... values) noexcept {
    if (current == nullptr) {
      if constexpr (std::is_void_v<result>) return;
      else return static_cast<result>(failure);
    }
    try {
      return service(values...);
    } catch (const std::bad_alloc&) {
      current->out_of_memory = true;
      if constexpr (!std::is_void_v<result>) return static_cast<result>(failure);
    }
  }
};

template <auto service, auto failure = 0>
host_service guarded_slot() {
  return as_slot(&guarded<service, failure>::call);
}

template <std::size_t... slot>
service_table traps(std::index_sequence<slot...>) {
  return {guarded_slot<&trap<slot>>()...};
}

service_table build_services() {
  service_table table = traps(std::make_index_sequence<VELMIR_SERVICE_SLOTS>());
  table[VELMIR_SLOT_OPEN_FILE] = guarded_slot<&open_file, -1>();
  table[VELMIR_SLOT_READ_FILE] = guarded_slot<&read_file, -1>();
  table[VELMIR_SLOT_CLOSE_FILE] = guarded_slot<&close_file>();
  table[VELMIR_SLOT_DELETE_FILE] = guarded_slot<&delete_file>();
  table[VELMIR_SLOT_RUN_PROGRAM] = guarded_slot<&run_program, -1>();
  table[VELMIR_SLOT_ALLOC_BLOCK] = guarded_slot<&alloc_block>();
  table[VELMIR_SLOT_LOCK_BLOCK] = guarded_slot<&lock_block, nullptr>();
  table[VELMIR_SLOT_UNLOCK_BLOCK] = guarded_slot<&unlock_block>();
  table[VELMIR_SLOT_FREE_BLOCK] = guarded_slot<&free_block>();
  table[VELMIR_SLOT_POST_LOCATED_MESSAGE] = guarded_slot<&post_located_message>();
  table[VELMIR_SLOT_BEGIN_OUTPUT] = guarded_slot<&begin_output>();
  table[VELMIR_SLOT_POST_TEXT] = guarded_slot<&post_text>();
  return table;
}

}  // namespace

void reclaim_leftovers(host_context& context) {
  tell_later_end(context);
  if (const int files = context.files.close_all())
    context.errors.emplace_back("the filter left " + std::to_string(files) + " file(s) open");
  if (const int blocks = context.blocks.free_all())
    context.errors.emplace_back("the filter left " + std::to_string(blocks) + " memory block(s) taken");
}

host_context_scope::host_context_scope(host_context& context) { current = &context; }

host_context_scope::~host_context_scope() { current = nullptr; }

const service_table& host_services() {
  static const service_table table = build_services();
  return table;
}

filter_request make_request(const host_context& context, std::size_t index) {
  return {reinterpret_cast<void*>(static_cast<std::uintptr_t>(index)), context.road, nullptr,
          host_services().data()};
}

}  // namespace velmir::host
