#include "host/services/worker_filters.h"

#include <mutex>
#include <new>
#include <utility>

#include "host/platform/file_access.h"

namespace velmir::host {
namespace {

// The road a worker's filter sees: the one capture its worker scanned.
class one_capture_road final : public scan_road {
 public:
  one_capture_road(std::size_t sources, std::size_t index, const scanned_capture& capture,
                   memory_captures& captures)
      : scan_road(sources), index_(index), capture_(capture), captures_(captures) {}

 private:
  outcome scan_into(std::size_t index, const std::string& output_path) override {
    if (index != index_ || handed_over_) return asked_twice(output_path);
    handed_over_ = true;
    captures_.place(output_path, capture_.bytes);
    return capture_.outcome;
  }

  const std::size_t index_;
  const scanned_capture& capture_;
  memory_captures& captures_;
  bool handed_over_ = false;
};

}  // namespace

worker_filters::worker_filters(std::string path, int workers, bool on_every_file, const private_dir& directory,
                               const std::vector<std::string>& sources)
    : path_(std::move(path)),
      on_every_file_(on_every_file),
      directory_(directory),
      sources_(sources),
      instances_(static_cast<std::size_t>(workers < 0 ? 0 : workers)),
      runs_(sources.size()) {}

bool worker_filters::ready(int worker) const {
  return worker >= 0 && static_cast<std::size_t>(worker) < instances_.size() &&
         instances_[static_cast<std::size_t>(worker)].library != nullptr;
}

void worker_filters::prepare(int worker) {
  if (worker < 0 || static_cast<std::size_t>(worker) >= instances_.size()) return;
  instance& mine = instances_[static_cast<std::size_t>(worker)];
  if (mine.tried) return;
  // One load at a time: loads at once wait on each other in the loader far
  // longer than one takes alone, and a worker that finds another loading
  // scans on and tries again later.
  const std::unique_lock<std::mutex> one_at_a_time(loading_, std::try_to_lock);
  if (!one_at_a_time.owns_lock()) return;
  mine.tried = true;
  try {
    result<std::unique_ptr<filter_library>> loaded =
        filter_library::load_copy(path_, directory_.path(), "worker-" + std::to_string(worker) + "-");
    if (!loaded.ok()) return;
    // A drive C: of its own, which the filter cannot make files in and
    // whose captures are all in memory: no folder is needed.
    mine.context.drive_c = directory_.path() + "/worker-" + std::to_string(worker);
    mine.library = std::move(loaded.value());
  } catch (const std::bad_alloc&) {
    // Without memory for an instance the host's thread runs the files.
  }
}

std::optional<std::size_t> worker_filters::run(std::size_t index, int worker, const scanned_capture& capture) {
  if (!ready(worker)) return std::nullopt;
  try {
    instance& mine = instances_[static_cast<std::size_t>(worker)];
    host_context& context = mine.context;
    auto ran = std::make_unique<file_run>();
    one_capture_road road(sources_.size(), index, capture, context.captures);
    context.road = &road;
    context.current_run = index;
    context.source = sources_[index];
    context.capture_path.clear();
    context.capture_handle = -1;
    context.deliver = [&ran, &context](const posted_message& message) { ran->add(message, context.errors); };
    {
      const host_context_scope attached(context);
      ran->result = mine.library->run(make_request(context, index));
    }
    ran->out_of_memory = context.out_of_memory;
    context.out_of_memory = false;
    ran->errors_after = std::move(context.errors);
    context.errors.clear();
    reclaim_leftovers(context);
    ran->left_behind = std::move(context.errors);
    context.errors.clear();
    context.road = nullptr;
    const std::size_t bytes = ran->bytes;
    runs_[index] = std::move(ran);
    return bytes;
  } catch (const std::bad_alloc&) {
    // What the filter saw may be gone: the host's thread runs it again,
    // where running short of memory ends the run as it does for any file.
    host_context& context = instances_[static_cast<std::size_t>(worker)].context;
    context.files.close_all();
    context.blocks.free_all();
    context.errors.clear();
    context.road = nullptr;
    return std::nullopt;
  }
}

}  // namespace velmir::host
