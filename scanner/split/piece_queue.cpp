#include "scanner/split/piece_queue.h"

#include <cerrno>
#include <new>

namespace velmir {

piece_queue::piece_queue(output_stream& out, std::size_t piece_count, std::size_t in_flight, std::size_t held_limit)
    : out_(out), piece_count_(piece_count), held_limit_(held_limit), slots_(in_flight) {}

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
  std::unique_lock lock(mutex_);
  slot& writing = slot_of(piece);
  changed_.wait(lock, [&] {
    return ending_ || piece == turn_ || writing.held.empty() || writing.held.size() + bytes.size() <= held_limit_;
  });
  if (ending_) return ECANCELED;
  if (piece != turn_) {
    try {
      writing.held.append(bytes);
    } catch (const std::bad_alloc&) {
      writing.held_out_of_memory = true;
      return ENOMEM;
    }
    return 0;
  }
  // The turn moves on only once this piece finishes: out is this thread's.
  lock.unlock();
  out_.write_raw(bytes);
  return out_.error();
}

void piece_queue::finish(std::size_t piece, piece_end end) {
  std::lock_guard lock(mutex_);
  slot& finished = slot_of(piece);
  finished.finished = true;
  // Holding its bytes is the only write of a piece that can fail before its turn.
  finished.end = finished.held_out_of_memory ? piece_end::out_of_memory : end;
  if (piece == turn_) send_out_finished_pieces();
  changed_.notify_all();
}

// From the piece whose turn it is: the held bytes of each finished piece,
// then those of the first unfinished one, whose turn it then is.
void piece_queue::send_out_finished_pieces() {
  while (!ending_ && turn_ < piece_count_ && turn_ < taken_) {
    slot& next = slot_of(turn_);
    out_.write_raw(next.held);
    std::string().swap(next.held);
    if (!next.finished) return;
    if (out_.failed()) {
      outcome_ = piece_end::write_failed;
      ending_ = true;
    } else if (next.end != piece_end::scanned && next.end != piece_end::not_scanned) {
      outcome_ = next.end;
      ending_ = true;
    }
    ++turn_;
  }
}

}  // namespace velmir
