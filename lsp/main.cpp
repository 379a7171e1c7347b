// velmir-lsp: velmir's hits as diagnostics, for any editor that speaks the
// language server protocol over standard input and output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "lsp/frame_reader.h"
#include "lsp/language_server.h"
#include "lsp/standard_io.h"

namespace {

// The worker may be inside a long scan, or blocked writing to a client that
// no longer reads: the process ends without waiting for it.
[[noreturn]] void end_process(int status) {
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) try {
  using namespace velmir::lsp;
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("velmir-lsp %s\n", VELMIR_VERSION);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
    }
    const bool asked = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    std::fprintf(asked ? stdout : stderr,
                 "Usage: velmir-lsp [--version]\n"
                 "A language server on standard input and output: see velmir-lsp(1).\n");
    return asked ? 0 : 2;
  }
  prepare_standard_streams();
  frame_reader reader(read_standard_input);
  language_server server(write_standard_output);
  for (;;) {
    const frame next = reader.next();
    if (next.type == frame::kind::message) {
      server.handle(next.body);
    } else if (next.type == frame::kind::too_large) {
      server.reject(next.error);
    } else {
      // The stream cannot be followed past this: the server ends.
      if (next.type == frame::kind::bad_header) server.reject(next.error);
      else if (next.type != frame::kind::end) std::fprintf(stderr, "velmir-lsp: %s\n", next.error.c_str());
      else std::fprintf(stderr, "velmir-lsp: the input ended without exit\n");
      end_process(1);
    }
    if (const int error = server.write_error()) {
      std::fprintf(stderr, "velmir-lsp: cannot write to standard output: %s\n", std::strerror(error));
      end_process(1);
    }
    if (server.exited()) end_process(server.exit_status());
  }
} catch (const std::exception& error) {
  // Out of memory for the input, or no thread for the scans.
  std::fprintf(stderr, "velmir-lsp: %s\n", error.what());
  return 1;
}
