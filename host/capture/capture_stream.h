// A capture that the filter reads while its scan still writes it: the
// scan of a file large enough to be split among threads, whose report the
// filter need not wait for. At most `limit` bytes wait unread; past them the
// writer waits for the reader, so that memory stays bounded whatever the
// report's size. Read once, from its start: a second opening gets nothing.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "scanner/report/output_sink.h"

namespace velmir::host {

class capture_stream final : public velmir::output_sink {
 public:
  explicit capture_stream(std::size_t limit) : limit_(limit) {}

  // The writer's side. Bytes that the reader no longer wants are dropped.
  int write(std::string_view bytes) override;
  // No more bytes come.
  void end();

  // The reader's side: false when it was opened before.
  bool open();
  // Waits for bytes or the end: 0 only at the end.
  std::size_t read(char* buffer, std::size_t count);
  // The reader wants no more: the writer goes on without waiting.
  void let_go();

 private:
  const std::size_t limit_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::string> chunks_;  // unread, in order
  std::size_t front_read_ = 0;      // of the first chunk
  std::size_t unread_ = 0;
  bool ended_ = false;
  bool opened_ = false;
  bool let_go_ = false;
};

}  // namespace velmir::host
