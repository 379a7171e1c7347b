// host/capture/: the scanner's report for one source, held in memory or in
// a file of the private directory until the filter reads it back.
//
// Where an in-process scan writes its capture: memory, until the capture
// grows past a limit; from then on a file in the host's private directory,
// as the spawned scanners' captures are, so that a huge report does not
// sit in memory while it waits for the filter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/error/host_error.h"
#include "scanner/report/output_sink.h"

namespace velmir::host {

inline constexpr std::size_t capture_memory_limit = 4 << 20;

class capture_sink final : public velmir::output_sink {
 public:
  // memory: where the capture goes while it is small; spill_path: the file
  // it moves to once it would grow past memory_limit bytes.
  capture_sink(std::string& memory, std::string spill_path, std::size_t memory_limit);
  ~capture_sink() override;
  capture_sink(const capture_sink&) = delete;
  capture_sink& operator=(const capture_sink&) = delete;

  // 0, or the errno value of the failure, as a file's write gives it.
  int write(std::string_view bytes) override;
  // Closes the file, if there is one: 0 or the errno value of a failed close.
  int close();

  bool spilled() const { return fd_ >= 0 || spill_made_; }
  bool empty() const { return memory_.empty() && !spilled(); }
  // Memory ran out while the capture was held there.
  bool out_of_memory() const { return out_of_memory_; }
  // The file could not be made: a host problem, not the scanner's.
  const host_status& problem() const { return problem_; }

 private:
  int spill();

  std::string& memory_;
  const std::string spill_path_;
  const std::size_t memory_limit_;
  int fd_ = -1;
  bool spill_made_ = false;
  bool out_of_memory_ = false;
  host_status problem_;
};

}  // namespace velmir::host
