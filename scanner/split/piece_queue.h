// What the threads of a split scan share: which piece each takes next, the
// line number each piece begins with (from the line ends of the pieces
// before it), and the pieces' report bytes, which reach the output in piece
// order. A piece hands its bytes over in blocks. One thread at a time
// writes out, outside the lock, the blocks whose turn it is; the blocks of
// later pieces are held until then. They share one budget, so that memory
// stays bounded whatever the number of hits: a piece ahead waits only once
// the budget is spent, and within it a piece with a large report may hold
// all of it; the piece whose turn it is may leave as much again to the
// thread writing.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/report/output_sink.h"
#include "scanner/report/output_stream.h"
#include "scanner/split/piece_bounds.h"

namespace velmir {

// A piece's report is handed over in blocks of this size, the last one
// smaller: the piece's output buffer.
inline constexpr std::size_t report_block_size = 64 << 10;

// How the scan of one piece ended.
enum class piece_end { scanned, text_ended, read_failed, write_failed, out_of_memory, not_scanned };

class piece_queue {
 public:
  // At most `in_flight` pieces are taken and not yet out; the pieces whose
  // turn it is not yet hold at most `held_budget` bytes of report in all
  // (or one block, when that alone is larger), and the one whose turn it
  // is about as much again.
  piece_queue(output_stream& out, std::size_t piece_count, std::size_t in_flight, std::size_t held_budget);

  // The next piece to scan; none once all are taken or the scan ends early.
  std::optional<std::size_t> take();

  // Tells how the bounds of a taken piece were found: `failure` when they
  // could not be. Waits for the pieces before; gives the piece's first line
  // number, or none when it is not to be scanned.
  std::optional<std::size_t> first_line(std::size_t piece, const piece_bounds& bounds,
                                        std::optional<piece_end> failure);

  // Report bytes of a piece, as the next block: 0 or the errno value of a
  // failure (ECANCELED once the scan ends early).
  int write(std::size_t piece, std::string_view bytes);

  // After the piece's last write.
  void finish(std::size_t piece, piece_end end);

  // Once every piece taken is finished: the first of them in order that
  // ended the scan, or scanned.
  piece_end outcome() const { return outcome_; }

 private:
  struct slot {
    bool counted = false;
    std::size_t newlines = 0;
    bool ends_text = false;
    bool count_failed = false;
    bool to_scan = false;
    std::size_t first_line = 0;
    bool held_out_of_memory = false;
    std::vector<std::string> held;  // blocks not yet written out, in order
    bool finished = false;
    piece_end end = piece_end::scanned;
  };

  slot& slot_of(std::size_t piece) { return slots_[piece % slots_.size()]; }
  void number_counted_pieces();
  std::string block_of(std::string_view bytes);
  int hand_over(std::size_t piece, std::string block);
  void send_out(std::unique_lock<std::mutex>& lock);
  void keep_spare(std::vector<std::string>& blocks);

  output_stream& out_;  // written only by the thread that is writing_
  const std::size_t piece_count_;
  const std::size_t held_budget_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<slot> slots_;
  std::size_t taken_ = 0;
  std::size_t numbered_ = 0;          // pieces whose first line is known
  std::size_t next_line_ = 1;         // of the piece numbered next
  std::size_t last_piece_ = static_cast<std::size_t>(-1);  // where the text ends, once known
  std::size_t turn_ = 0;              // the piece whose bytes go out now
  std::size_t held_bytes_ = 0;        // in blocks handed over and not yet written
  bool writing_ = false;              // a thread writes blocks out
  int write_error_ = 0;               // of out_, once a write failed
  bool ending_ = false;               // a piece out ended the scan
  piece_end outcome_ = piece_end::scanned;
  // Blocks of report_block_size written out, to be filled again: their
  // memory is faulted in once.
  std::vector<std::string> spares_;
};

// The sink of one piece's output_stream.
class piece_sink final : public output_sink {
 public:
  piece_sink(piece_queue& queue, std::size_t piece) : queue_(queue), piece_(piece) {}
  int write(std::string_view bytes) override { return queue_.write(piece_, bytes); }

 private:
  piece_queue& queue_;
  std::size_t piece_;
};

}  // namespace velmir
