// The filter on the in-process road's workers: one instance of the filter
// library for each worker that runs it, each loaded from a copy of its own
// (loading one path twice gives the one instance, globals and all), with a
// host context and a drive C: of its own. What each RUN posts is kept for
// the host's thread, which tells it in input order.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/process/private_dir.h"
#include "host/road/worker_runs.h"
#include "host/services/file_run.h"
#include "host/services/filter_library.h"
#include "host/services/host_services.h"

namespace velmir::host {

class worker_filters final : public worker_runs {
 public:
  // Up to `workers` workers run the filter library at path, each with an
  // instance it loads when first needed; on_every_file: see worker_runs.
  // directory and sources must outlive this.
  worker_filters(std::string path, int workers, bool on_every_file, const private_dir& directory,
                 const std::vector<std::string>& sources);

  bool on_every_file() const override { return on_every_file_; }
  bool ready(int worker) const override;
  // Loads the worker's instance. One that cannot be had (a copy that
  // cannot be made, or a folder for temporary files that no program may be
  // run from) leaves the worker never ready: the host's thread runs its files.
  void prepare(int worker) override;
  std::optional<std::size_t> run(std::size_t index, int worker, const scanned_capture& capture) override;

  // The run of source number index, once, when a worker ran it; asked on
  // the host's thread after the road has handed that file over.
  std::unique_ptr<file_run> take(std::size_t index) { return std::move(runs_[index]); }

 private:
  struct instance {
    bool tried = false;
    std::unique_ptr<filter_library> library;  // null: this worker runs no filter
    host_context context;
  };

  const std::string path_;
  const bool on_every_file_;
  const private_dir& directory_;
  const std::vector<std::string>& sources_;
  std::vector<instance> instances_;  // one for each worker, touched by that worker alone
  std::mutex loading_;               // held while an instance is loaded
  std::vector<std::unique_ptr<file_run>> runs_;
};

}  // namespace velmir::host
