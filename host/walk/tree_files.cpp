#include "host/walk/tree_files.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "host/platform/folder_entries.h"

namespace velmir::host {
namespace {

using platform::file_identity;
using platform::file_kind;

struct folder_node;

// What a folder holds that the walk keeps: a file, or a folder to read.
struct kept_entry {
  std::string path;
  std::uint64_t hint = 0;
  bool is_folder = false;
  folder_node* folder = nullptr;  // once it is to be read
};

struct folder_node {
  std::string path;
  std::vector<kept_entry> entries;  // in walk order
  std::vector<host_error> errors;
  bool short_of_descriptors = false;
};

// Only a file whose listing hint some left-out file shares costs a look
// of its own, to compare the whole identity.
bool is_left_out(const std::string& path, std::uint64_t hint, const std::vector<file_identity>& left_out) {
  for (const file_identity& file : left_out) {
    if (file.hint != hint) continue;
    platform::file_facts facts;
    if (!platform::look_at(path, platform::links::not_followed, facts) && facts.identity == file) return true;
  }
  return false;
}

bool no_descriptor_free(const std::error_code& error) {
  return error == std::errc::too_many_files_open || error == std::errc::too_many_files_open_in_system;
}

// Sorted by name with "/" after a folder's, the entries of each folder give
// the byte-wise order of whole paths: "a.b" < "a/x" < "a0", as "a.b" <
// "a/" < "a0".
void sort_entries_in_walk_order(std::vector<folder_entry>& entries) {
  for (folder_entry& entry : entries)
    if (entry.kind == file_kind::folder) entry.name += '/';
  std::sort(entries.begin(), entries.end(),
            [](const folder_entry& left, const folder_entry& right) { return left.name < right.name; });
  for (folder_entry& entry : entries)
    if (entry.kind == file_kind::folder) entry.name.pop_back();
}

// Reads one folder into node. Where the others' descriptors left none free
// for it, it is marked to be read again alone, unless it is read alone.
void read_folder(folder_node& node, const std::vector<file_identity>& left_out, bool alone) {
  std::vector<folder_entry> entries;
  const std::error_code read_error = entries_in(node.path, entries);
  if (!alone && no_descriptor_free(read_error)) {
    node.short_of_descriptors = true;
    return;
  }
  // Hidden names are left out.
  std::erase_if(entries, [](const folder_entry& entry) { return entry.name.front() == '.'; });
  // Where the listing tells no kind, a look does.
  std::vector<std::pair<std::string, std::string>> unexamined;  // name, why
  for (folder_entry& entry : entries) {
    if (entry.kind != file_kind::unknown) continue;
    platform::file_facts facts;
    if (const std::error_code error =
            platform::look_at(platform::joined(node.path, entry.name), platform::links::not_followed, facts)) {
      unexamined.emplace_back(entry.name, error.message());
      entry.kind = file_kind::other;
    } else {
      entry.kind = facts.kind;
    }
  }
  std::erase_if(entries, [](const folder_entry& entry) {
    return entry.kind != file_kind::regular && entry.kind != file_kind::folder;
  });
  sort_entries_in_walk_order(entries);
  std::sort(unexamined.begin(), unexamined.end());

  node.entries.reserve(entries.size());
  for (const folder_entry& entry : entries) {
    std::string path = platform::joined(node.path, entry.name);
    const bool is_folder = entry.kind == file_kind::folder;
    if (!is_folder && is_left_out(path, entry.hint, left_out)) continue;
    node.entries.push_back({std::move(path), entry.hint, is_folder});
  }
  for (const auto& [name, why] : unexamined)
    node.errors.emplace_back("cannot examine " + platform::joined(node.path, name) + ": " + why);
  if (read_error) node.errors.emplace_back("cannot read the folder " + node.path + ": " + read_error.message());
}

// The folders of one tree, read by this thread and as many helpers as the
// folders waiting to be read call for.
class tree_reader {
 public:
  tree_reader(const std::vector<file_identity>& left_out, int threads)
      : left_out_(left_out), helpers_wanted_(static_cast<std::size_t>(std::max(threads, 1) - 1)) {}

  folder_node& read(const std::string& top) {
    folder_node& root = nodes_.emplace_back();
    root.path = top;
    waiting_.push_back(&root);
    while (!waiting_.empty()) {
      read_waiting();
      // With nothing else open, a folder that found no descriptor free has
      // one now, or it never will.
      std::vector<folder_node*> again;
      again.swap(short_of_descriptors_);
      for (folder_node* node : again) {
        node->short_of_descriptors = false;
        read_folder(*node, left_out_, true);
        queue_folders_of(*node);
      }
    }
    return root;
  }

  std::size_t files_found() const { return files_found_; }

 private:
  // A helper costs a thread's start: only this many folders waiting for
  // each one call for it.
  static constexpr std::size_t folders_per_helper = 4;

  // Until no folder is left: this thread and the helpers it starts. Memory
  // running out on any of them ends the walk, on this thread.
  void read_waiting() {
    std::vector<std::thread> helpers;
    work(&helpers);
    for (std::thread& helper : helpers) helper.join();
    if (out_of_memory_) throw std::bad_alloc();
  }

  // helpers: where this thread starts helpers; null on a helper.
  void work(std::vector<std::thread>* helpers) {
    try {
      std::unique_lock lock(mutex_);
      while (take_and_read(lock))
        if (helpers) start_helpers(*helpers, lock);
    } catch (const std::bad_alloc&) {
      // Thrown while its folder counted as being read.
      const std::lock_guard lock(mutex_);
      out_of_memory_ = true;
      --reading_;
      changed_.notify_all();
    }
  }

  void start_helpers(std::vector<std::thread>& helpers, std::unique_lock<std::mutex>& lock) {
    const std::size_t wanted = std::min(helpers_wanted_, waiting_.size() / folders_per_helper);
    if (helpers.size() >= wanted || !can_start_helpers_) return;
    lock.unlock();
    try {
      while (helpers.size() < wanted) helpers.emplace_back([this] { work(nullptr); });
    } catch (const std::system_error&) {
      can_start_helpers_ = false;  // fewer threads only make it slower
    } catch (const std::bad_alloc&) {
      can_start_helpers_ = false;
    }
    lock.lock();
  }

  // Waits for a folder to read and reads it; false once none is waiting
  // and none being read, so that no more can come, or memory ran out.
  bool take_and_read(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] { return out_of_memory_ || !waiting_.empty() || reading_ == 0; });
    if (out_of_memory_ || waiting_.empty()) return false;
    folder_node& node = *waiting_.back();
    waiting_.pop_back();
    ++reading_;
    lock.unlock();
    read_folder(node, left_out_, false);
    lock.lock();
    const std::size_t before = waiting_.size();
    if (node.short_of_descriptors)
      short_of_descriptors_.push_back(&node);
    else
      queue_folders_of(node);
    --reading_;
    // Each folder queued wakes one thread; the last one read, them all.
    if (waiting_.empty() && reading_ == 0)
      changed_.notify_all();
    else
      for (std::size_t added = before; added < waiting_.size(); ++added) changed_.notify_one();
    return true;
  }

  // Called with the lock held, or by the one thread.
  void queue_folders_of(folder_node& node) {
    // Last in, first out: the first folder in walk order is read first.
    for (auto entry = node.entries.rbegin(); entry != node.entries.rend(); ++entry) {
      if (!entry->is_folder) {
        ++files_found_;
        continue;
      }
      folder_node& inner = nodes_.emplace_back();
      inner.path = std::move(entry->path);
      entry->folder = &inner;
      waiting_.push_back(&inner);
    }
  }

  const std::vector<file_identity>& left_out_;
  const std::size_t helpers_wanted_;
  bool can_start_helpers_ = true;
  bool out_of_memory_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<folder_node> nodes_;  // a deque keeps each node where it is as more come
  std::vector<folder_node*> waiting_;
  std::size_t reading_ = 0;
  std::vector<folder_node*> short_of_descriptors_;
  std::size_t files_found_ = 0;
};

// Folder by folder in walk order, without recursion: a tree may be deeper
// than a thread's stack.
tree_files in_walk_order(folder_node& root, std::size_t file_count) {
  tree_files files;
  files.paths.reserve(file_count);
  files.hints.reserve(file_count);
  const auto take_errors = [&files](folder_node& node) {
    std::move(node.errors.begin(), node.errors.end(), std::back_inserter(files.errors));
  };
  take_errors(root);
  std::vector<std::pair<folder_node*, std::size_t>> open{{&root, 0}};  // a folder, its next entry
  while (!open.empty()) {
    folder_node& node = *open.back().first;
    const std::size_t next = open.back().second++;
    if (next == node.entries.size()) {
      open.pop_back();
      continue;
    }
    kept_entry& entry = node.entries[next];
    if (entry.folder) {
      take_errors(*entry.folder);
      open.emplace_back(entry.folder, 0);
    } else {
      files.paths.push_back(std::move(entry.path));
      files.hints.push_back(entry.hint);
    }
  }
  return files;
}

}  // namespace

tree_files files_in_tree(const std::string& folder, const std::vector<file_identity>& left_out, int threads) {
  tree_reader reader(left_out, threads);
  folder_node& root = reader.read(folder);
  return in_walk_order(root, reader.files_found());
}

}  // namespace velmir::host
