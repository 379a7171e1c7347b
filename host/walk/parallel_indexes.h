// Work on many small independent items (files to probe or to lstat) shared
// by a few threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace velmir::host {

// Calls each(i) for every i below count, on up to `threads` threads, this
// one among them, `chunk` indexes at a time. Fewer than 128 items do not
// pay for a thread; a thread that cannot start only makes it slower.
template <typename Each>
void for_each_index(std::size_t count, int threads, std::size_t chunk, const Each& each) {
  constexpr std::size_t items_per_thread = 128;
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t first; (first = next.fetch_add(chunk)) < count;)
      for (std::size_t i = first; i < std::min(first + chunk, count); ++i) each(i);
  };
  const std::size_t helpers_wanted =
      std::min(static_cast<std::size_t>(std::max(threads, 1)), count / items_per_thread + 1) - 1;
  std::vector<std::thread> helpers;
  try {
    while (helpers.size() < helpers_wanted) helpers.emplace_back(work);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace velmir::host
