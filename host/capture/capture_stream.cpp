/*
 * Passes chunks from a writing thread to a reading one through a queue under one mutex. Both sides
 * wait on the same condition variable, so each change of state notifies all waiters. unread_
 * follows the bytes queued and taken, and is what both waits test.
 */
#include "host/capture/capture_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace velmir::host {

int capture_stream::write(std::string_view bytes) {
  std::unique_lock<std::mutex> locked(lock_);
  // Tested before the new bytes count: with a limit of 10 and 9 unread, a write of 5 goes in and
  // leaves 14.
  changed_.wait(locked, [&] { return let_go_ || unread_ < limit_; });
  // Empty writes queue nothing, so a chunk in the queue has bytes to give.
  if (let_go_ || bytes.empty()) return 0;
  try {
    chunks_.emplace_back(bytes);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  unread_ += bytes.size();
  locked.unlock();
  changed_.notify_all();
  return 0;
}

void capture_stream::end() {
  {
    const std::lock_guard<std::mutex> locked(lock_);
    ended_ = true;
  }
  changed_.notify_all();
}

bool capture_stream::open() {
  const std::lock_guard<std::mutex> locked(lock_);
  if (opened_) return false;
  opened_ = true;
  return true;
}

std::size_t capture_stream::read(char* buffer, std::size_t count) {
  std::unique_lock<std::mutex> locked(lock_);
  changed_.wait(locked, [&] { return ended_ || unread_ > 0; });
  std::size_t got = 0;
  while (got < count && !chunks_.empty()) {
    const std::string& front = chunks_.front();
    const std::size_t taken = std::min(count - got, front.size() - front_read_);
    std::memcpy(buffer + got, front.data() + front_read_, taken);
    got += taken;
    front_read_ += taken;
    if (front_read_ == front.size()) {
      // Popping ends the life of front, so its size is compared first.
      chunks_.pop_front();
      front_read_ = 0;
    }
  }
  unread_ -= got;
  locked.unlock();
  changed_.notify_all();
  return got;
}

void capture_stream::let_go() {
  {
    const std::lock_guard<std::mutex> locked(lock_);
    let_go_ = true;
    chunks_.clear();
    front_read_ = 0;
    unread_ = 0;
  }
  changed_.notify_all();
}

}  // namespace velmir::host
