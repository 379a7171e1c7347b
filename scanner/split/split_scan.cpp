#include "scanner/split/split_scan.h"

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "scanner/input/text_file.h"
#include "scanner/split/piece_bounds.h"
#include "scanner/split/piece_queue.h"

namespace velmir {

namespace {

constexpr std::size_t pieces_per_thread = 4;
constexpr std::size_t smallest_piece = 64 << 10;
// A thread may scan this many pieces per thread ahead of the one being
// written, so that one slow piece holds up few others; their held report
// is bounded apart, by scan_options::held_bytes.
constexpr std::size_t in_flight_per_thread = 8;

struct split_job {
  const source& from;
  int fd;  // the file's, opened once for every piece; -1 for bytes in memory
  std::size_t source_size;
  std::size_t piece_count;
  std::size_t piece_size;
  const matcher* engine;
  const report_rules& rules;
  piece_queue& queue;
};

// A piece of a file is read once: its bytes, kept while its bounds are
// found, are scanned from memory. Only where its last line runs on far past
// its end is it read again, a block at a time. Read in small chunks, a
// piece's reading runs little past its end.
std::size_t file_chunk_size(std::size_t piece_size) { return std::min<std::size_t>(piece_size, 64 << 10); }
std::size_t keep_limit(std::size_t piece_size) { return piece_size + 4 * file_chunk_size(piece_size); }

// What a thread keeps from piece to piece: memory faulted in once.
struct piece_buffers {
  std::string kept;  // a piece of a file, as read
};

// Of a file piece: where in piece_buffers::kept the byte stands at which
// its reading began, when all of it is kept there.
using kept_at = std::optional<std::size_t>;

bool find_bounds(const split_job& job, std::size_t piece, piece_buffers& buffers, piece_bounds& bounds,
                 kept_at& kept) {
  const std::size_t offset = piece_reading_offset(piece, job.piece_size);
  if (job.fd < 0) {
    memory_chunks chunks(*job.from.bytes(), offset);
    return find_piece_bounds(chunks, piece, job.piece_count, job.piece_size, bounds);
  }
  const std::size_t limit = keep_limit(job.piece_size);
  buffers.kept.reserve(limit + file_chunks::alignment_room);
  file_chunks chunks(job.fd, offset, file_chunk_size(job.piece_size), buffers.kept, limit);
  const bool found = find_piece_bounds(chunks, piece, job.piece_count, job.piece_size, bounds);
  if (chunks.kept_all()) kept = chunks.kept_from();
  return found;
}

scan_status scan_part(const split_job& job, std::size_t piece, const piece_bounds& bounds, piece_buffers& buffers,
                      kept_at kept, std::size_t first_line, output_stream& out) {
  const std::size_t length = bounds.end - bounds.begin;
  if (job.fd < 0) {
    return scan_source_bytes(job.from.path(), job.from.bytes()->substr(bounds.begin, length), job.engine, job.rules,
                             out, first_line);
  }
  if (kept) {
    // In place, in text mode, as a text file reads.
    std::string& text = buffers.kept;
    const std::size_t begin = *kept + bounds.begin - piece_reading_offset(piece, job.piece_size);
    text.resize(begin + length);
    apply_text_mode(text, begin);
    return scan_text_bytes(job.from.report_name(), std::string_view(text).substr(begin), job.engine, job.rules, out,
                           first_line);
  }
  text_file file = text_file::part_of(job.fd, job.source_size, bounds.begin, length);
  return scan_text_file(file, job.from.report_name(), job.engine, job.rules, out, job.source_size, first_line);
}

piece_end scan_piece(const split_job& job, std::size_t piece, piece_buffers& buffers) {
  piece_bounds bounds;
  kept_at kept;
  std::optional<piece_end> failure;
  try {
    if (!find_bounds(job, piece, buffers, bounds, kept)) failure = piece_end::read_failed;
  } catch (const std::bad_alloc&) {
    failure = piece_end::out_of_memory;
  }
  // Every piece taken is numbered, so that the pieces behind it do not wait
  // for it in vain.
  const std::optional<std::size_t> first_line = job.queue.first_line(piece, bounds, failure);
  if (failure) return *failure;
  if (!first_line || bounds.begin == bounds.end) return piece_end::not_scanned;
  piece_sink sink(job.queue, piece);
  std::optional<output_stream> out;
  try {
    out.emplace(sink, report_block_size);
    const scan_status status = scan_part(job, piece, bounds, buffers, kept, *first_line, *out);
    // The last bytes may fail to go out, after a scan that wrote all others.
    const bool flushed = out->flush();
    switch (status) {
      case scan_status::scanned:
        if (!flushed) return piece_end::write_failed;
        return bounds.ends_text ? piece_end::text_ended : piece_end::scanned;
      case scan_status::write_failed: return piece_end::write_failed;
      case scan_status::cannot_open:
      case scan_status::read_failed: return piece_end::read_failed;
    }
  } catch (const std::bad_alloc&) {
    // What was found before memory ran out is still worth having.
    if (out) out->flush();
  }
  return piece_end::out_of_memory;
}

void scan_pieces(const split_job& job) {
  piece_buffers buffers;
  while (const std::optional<std::size_t> piece = job.queue.take())
    job.queue.finish(*piece, scan_piece(job, *piece, buffers));
}

scan_status split(const split_job& job, int threads) {
  std::vector<std::thread> helpers;
  try {
    // Reserving first means that adding a helper needs no new room in the vector. If this fails,
    // no helper starts and the calling thread scans every piece itself.
    helpers.reserve(static_cast<std::size_t>(threads - 1));
    for (int helper = 1; helper < threads; ++helper) helpers.emplace_back(scan_pieces, std::cref(job));
  } catch (const std::system_error&) {
    // Fewer threads scan the same pieces, only slower.
  } catch (const std::bad_alloc&) {
  }
  scan_pieces(job);
  // Joining comes before outcome is read, because outcome takes no lock.
  for (std::thread& helper : helpers) helper.join();
  switch (job.queue.outcome()) {
    case piece_end::scanned:
    case piece_end::text_ended:
    case piece_end::not_scanned: return scan_status::scanned;
    case piece_end::read_failed: return scan_status::read_failed;
    case piece_end::write_failed: return scan_status::write_failed;
    case piece_end::out_of_memory: break;
  }
  // scan_status has no value for lost memory, so it is thrown again here, on the calling thread,
  // after all helpers are done.
  throw std::bad_alloc();
}

// Some pieces for each thread, so that the threads end about together
// however fast each one goes, but no larger than options.piece_size.
std::size_t piece_size_for(std::size_t size, std::size_t threads, const scan_options& options) {
  const std::size_t even_share = size / (pieces_per_thread * threads) + 1;
  return std::min(options.piece_size, std::max(smallest_piece, even_share));
}

scan_status split(const source& from, int fd, std::size_t size, const matcher* engine, const report_rules& rules,
                  output_stream& out, const scan_options& options) {
  const auto threads = static_cast<std::size_t>(options.threads);
  const std::size_t piece_size = piece_size_for(size, threads, options);
  const std::size_t piece_count = (size + piece_size - 1) / piece_size;
  piece_queue queue(out, piece_count, in_flight_per_thread * threads, options.held_bytes * threads);
  const split_job job{from, fd, size, piece_count, piece_size, engine, rules, queue};
  return split(job, static_cast<int>(std::min(threads, piece_count)));
}

// A size above piece_size gives at least two pieces, and more than one thread gives split at least
// one helper to start. A size of 0 is never split.
bool worth_splitting(std::size_t size, const scan_options& options) {
  return options.threads > 1 && size >= options.split_from && size > options.piece_size;
}

using engine_for_size = std::function<const matcher*(std::size_t source_size)>;

// Every piece of a file is read from the one descriptor: the file replaced
// or deleted during the scan still gives its old content whole, as it does
// to one thread.
scan_status scan_file(const source& from, text_file& file, const engine_for_size& engine_for,
                      const report_rules& rules, output_stream& out, const scan_options& options) {
  // Only a regular file has a size; anything else is read as it comes.
  const std::size_t size = file.size_hint();
  const matcher* engine = engine_for(size);
  if (!worth_splitting(size, options))
    return scan_text_file(file, from.report_name(), engine, rules, out, size);
  return split(from, file.descriptor(), size, engine, rules, out, options);
}

scan_status scan_split(const source& from, const engine_for_size& engine_for, const report_rules& rules,
                       output_stream& out, const scan_options& options) {
  if (from.descriptor() >= 0) {
    auto file = text_file::read_on({from.descriptor(), *from.bytes(), from.stop_descriptor()});
    if (!file) return scan_status::read_failed;
    return scan_file(from, *file, engine_for, rules, out, options);
  }
  if (from.bytes()) {
    const std::string_view bytes = *from.bytes();
    const matcher* engine = engine_for(bytes.size());
    if (!worth_splitting(bytes.size(), options))
      return scan_source_bytes(from.path(), bytes, engine, rules, out);
    return split(from, -1, bytes.size(), engine, rules, out, options);
  }
  auto file = text_file::open(from.path());
  if (!file) return scan_status::cannot_open;
  return scan_file(from, *file, engine_for, rules, out, options);
}

}  // namespace

scan_status scan_split(const source& from, const engine_set& engines, const report_rules& rules, output_stream& out,
                       const scan_options& options) {
  return scan_split(
      from, [&](std::size_t size) { return engines.for_source(size); }, rules, out, options);
}

scan_status scan_split(const source& from, const matcher* engine, const report_rules& rules, output_stream& out,
                       const scan_options& options) {
  return scan_split(
      from, [engine](std::size_t) { return engine; }, rules, out, options);
}

}  // namespace velmir
