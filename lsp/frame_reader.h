// Reads the messages of the protocol's base layer from a byte stream: a
// header of "Name: value" lines ended by an empty line, each line ended by
// CR LF, then exactly Content-Length bytes of body. Header names are
// compared without case; every header but Content-Length is ignored.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace velmir::lsp {

// The largest body taken: a larger one is skipped, never held in memory.
inline constexpr std::size_t max_message_bytes = std::size_t{64} << 20;
// The largest header: a client's header is a line or two.
inline constexpr std::size_t max_header_bytes = 8192;

struct frame {
  enum class kind {
    message,    // body holds the message
    too_large,  // the body was skipped; reading may go on
    bad_header, // the stream cannot be followed further
    truncated,  // the input ended inside a message
    read_error, // reading failed
    end,        // the input ended between messages
  };
  kind type;
  std::string body;   // message only
  std::string error;  // what went wrong, for everything but message and end

  // Whether the reader can go on after this frame.
  bool can_go_on() const { return type == kind::message || type == kind::too_large; }
};

class frame_reader {
 public:
  // `read` fills up to `size` bytes: the count, 0 at the end, -1 on an error.
  using read_function = std::function<long(char* buffer, std::size_t size)>;

  explicit frame_reader(read_function read, std::size_t body_limit = max_message_bytes)
      : read_(std::move(read)), body_limit_(body_limit) {}

  frame next();

 private:
  enum class fill_result { more, end, error };
  fill_result fill();
  frame fail(frame::kind type, std::string error);
  frame skip_body(std::size_t length);

  read_function read_;
  std::size_t body_limit_;
  std::string buffer_;  // bytes read and not yet taken
  bool broken_ = false; // a frame that ends the stream was given
};

}  // namespace velmir::lsp
