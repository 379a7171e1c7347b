#include "scanner/split/piece_queue.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

namespace velmir {

piece_queue::piece_queue(output_stream& out, std::size_t piece_count, std::size_t in_flight, std::size_t held_budget)
    : out_(out), piece_count_(piece_count), held_budget_(held_budget), slots_(in_flight) {}

std::optional<std::size_t> piece_queue::take() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    return ending_ || taken_ >= piece_count_ || taken_ > last_piece_ || taken_ < turn_ + slots_.size();
  });
  if (ending_ || taken_ >= piece_count_ || taken_ > last_piece_) return std::nullopt;
  slot_of(taken_) = slot{};
  return taken_++;
}

std::optional<std::size_t> piece_queue::first_line(std::size_t piece, const piece_bounds& bounds,
                                                   std::optional<piece_end> failure) {
  std::unique_lock lock(mutex_);
  slot& counted = slot_of(piece);
  counted.counted = true;
  counted.newlines = bounds.newlines;
  counted.ends_text = bounds.ends_text;
  counted.count_failed = failure.has_value();
  number_counted_pieces();
  changed_.wait(lock, [&] { return numbered_ > piece; });
  if (!counted.to_scan) return std::nullopt;
  return counted.first_line;
}

// Each piece's first line follows from the line ends before it, so pieces
// are numbered in order, as their counts come in.
void piece_queue::number_counted_pieces() {
  while (numbered_ < taken_ && slot_of(numbered_).counted) {
    slot& next = slot_of(numbered_);
    next.to_scan = numbered_ <= last_piece_ && !next.count_failed;
    if (next.to_scan) {
      next.first_line = next_line_;
      next_line_ += next.newlines;
    }
    // Nothing behind a byte 26 is text, and behind a piece that could not
    // be counted no line number is known.
    if (numbered_ < last_piece_ && (next.ends_text || next.count_failed)) last_piece_ = numbered_;
    ++numbered_;
  }
  changed_.notify_all();
}

int piece_queue::write(std::size_t piece, std::string_view bytes) {
  std::string block;
  try {
    block = block_of(bytes);
  } catch (const std::bad_alloc&) {
    std::lock_guard lock(mutex_);
    slot_of(piece).held_out_of_memory = true;
    return ENOMEM;
  }
  return hand_over(piece, std::move(block));
}

// A copy of `bytes` in a spare block, if there is one large enough. Copied
// outside the lock: the threads fill their blocks at once. A new block is
// made of the block size exactly, so that it can be a spare, and the held
// blocks take no more memory than the budget counts and a block each.
std::string piece_queue::block_of(std::string_view bytes) {
  std::string block;
  if (bytes.size() <= report_block_size) {
    std::lock_guard lock(mutex_);
    if (!spares_.empty()) {
      block = std::move(spares_.back());
      spares_.pop_back();
    }
  }
  if (block.capacity() < bytes.size()) block.reserve(std::max(bytes.size(), report_block_size));
  block.assign(bytes);
  return block;
}

int piece_queue::hand_over(std::size_t piece, std::string block) {
  std::unique_lock lock(mutex_);
  slot& handing = slot_of(piece);
  // The piece whose turn it is writes its block out itself or, while
  // another thread writes, leaves it to that one, up to a budget's worth.
  changed_.wait(lock, [&] {
    const bool turn_room = !writing_ || handing.held.size() * report_block_size < held_budget_;
    return ending_ || (piece == turn_ && turn_room) || held_bytes_ == 0 || held_bytes_ + block.size() <= held_budget_;
  });
  if (ending_) return write_error_ != 0 ? write_error_ : ECANCELED;
  const std::size_t size = block.size();
  try {
    handing.held.push_back(std::move(block));
  } catch (const std::bad_alloc&) {
    handing.held_out_of_memory = true;
    return ENOMEM;
  }
  held_bytes_ += size;
  if (piece == turn_) send_out(lock);
  return write_error_;
}

void piece_queue::finish(std::size_t piece, piece_end end) {
  std::unique_lock lock(mutex_);
  slot& finished = slot_of(piece);
  finished.finished = true;
  // Holding its bytes is the only write of a piece that can fail before its turn.
  finished.end = finished.held_out_of_memory ? piece_end::out_of_memory : end;
  if (piece == turn_) send_out(lock);
  changed_.notify_all();
}

// From the piece whose turn it is: its held blocks, and once it is finished
// the turn moves on to the next piece. The blocks are written outside the
// lock; a block handed over meanwhile is left to the thread writing, which
// looks again before it stops.
void piece_queue::send_out(std::unique_lock<std::mutex>& lock) {
  if (writing_) return;
  writing_ = true;
  while (!ending_ && turn_ < taken_) {
    slot& due = slot_of(turn_);
    if (!due.held.empty()) {
      std::vector<std::string> blocks = std::exchange(due.held, {});
      lock.unlock();
      std::size_t written = 0;
      for (const std::string& block : blocks) {
        out_.write_through(block);
        written += block.size();
      }
      const int error = out_.error();
      lock.lock();
      held_bytes_ -= written;
      keep_spare(blocks);
      if (error != 0) {
        write_error_ = error;
        outcome_ = piece_end::write_failed;
        ending_ = true;
      }
      changed_.notify_all();
      continue;
    }
    if (!due.finished) break;
    if (due.end != piece_end::scanned && due.end != piece_end::not_scanned) {
      outcome_ = due.end;
      ending_ = true;
    }
    ++turn_;
    changed_.notify_all();
  }
  writing_ = false;
  changed_.notify_all();
}

void piece_queue::keep_spare(std::vector<std::string>& blocks) {
  try {
    for (std::string& block : blocks)
      if (block.capacity() >= report_block_size) spares_.push_back(std::move(block));
  } catch (const std::bad_alloc&) {
    // The blocks not kept are freed; new ones are made.
  }
}

}  // namespace velmir
