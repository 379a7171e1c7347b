// Runs the scanner for each source file, up to a number of them at once
// ahead of the filter, each into its own capture; hands a file's capture
// over when the filter asks for that file's run. The scanner is given a
// short alias of the file, so that its report lines stay within what the
// filter reads whole, whatever the path holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "host/error/host_error.h"
#include "host/road/scan_road.h"
#include "host/road/scanner_process.h"

namespace velmir::host {

class spawned_road final : public scan_road {
 public:
  // sources must outlive the road. capture_dir and alias_dir are
  // private to the host; width is how many scanners may run at once.
  spawned_road(std::string scanner, std::string rules, const std::vector<std::string>& sources,
                std::string capture_dir, std::string alias_dir, int width);
  // Ends the scanners that are still running and waits for them.
  ~spawned_road() override;
  spawned_road(const spawned_road&) = delete;
  spawned_road& operator=(const spawned_road&) = delete;

  // Waits for the scanner of sources[index], moves its capture to
  // output_path and removes its alias. Each index is asked for once, in
  // increasing order.
  outcome run_into(std::size_t index, const std::string& output_path) override;

 private:
  enum class job_state { waiting, running, ended, handed_over };
  struct job {
    job_state state = job_state::waiting;
    bool capture_made = false;
    bool alias_made = false;
    host_status alias_problem;  // the alias could not be made or removed
    host_status start_error;
    host_status close_error;  // the host's copy of the capture did not close
    int wait_status = 0;
  };

  struct running_scanner {
    pid_t pid;
    std::size_t index;
  };
  // try_later: out of processes while other scanners run; nothing started.
  enum class start_result { started, failed, try_later };

  std::string alias_path(std::size_t index) const;
  std::string scanner_name_for(std::size_t index);
  void start_ahead(std::size_t current);
  // may_wait: a scanner runs whose end would free a process.
  start_result start(std::size_t index, bool may_wait);
  void reap_one();
  // Forgets the scanner before reaping it, so that its pid cannot be reused
  // while the cleanup might still end it; gives its wait status.
  result<int> reap(pid_t scanner);

  const std::string scanner_;
  const std::string rules_;
  const std::vector<std::string>& sources_;
  const std::string capture_dir_;
  const std::string alias_dir_;
  const std::size_t width_;
  // Captures that may wait for the filter at most, so that one slow file
  // cannot pile up the captures of all the others.
  const std::size_t lookahead_;
  std::vector<job> jobs_;
  std::size_t next_to_start_ = 0;
  std::vector<running_scanner> running_;
  scanner_end_watch end_watch_;
};

}  // namespace velmir::host
