#pragma once

// Cuts a byte stream into lines: a line ends at the first LF of the unused
// part of the buffer or, only when that part holds no LF, at its first CR.
// Terminators stay in the line; bytes are passed through unchanged.

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "process/process.h"

namespace process {

// Reads what the stream holds into the buffer, at most its size, and returns
// the count; zero at the end of the stream. An interrupted read is repeated
// inside, never reported.
using ReadSome = std::move_only_function<std::expected<std::size_t, Error>(std::span<char>)>;

class LineSplitter {
  public:
    static constexpr std::size_t buffer_bytes = 8192;

    explicit LineSplitter(ReadSome read);

    // The next line, or a piece of max_line_bytes of a longer one; nothing at
    // the end of the stream. A line in progress when the stream ends, or when
    // a read fails, is delivered first, without terminator; the read's error
    // comes on the next call.
    std::expected<std::optional<std::string>, Error> next();

    // Reads the rest of the stream and throws it away, without cutting lines.
    void discard_rest();

  private:
    std::optional<std::string> take_line();

    ReadSome read_;
    std::array<char, buffer_bytes> buffer_{};
    std::size_t start_ = 0;  // the unused part of the buffer is [start_, end_)
    std::size_t end_ = 0;
    std::string line_;  // the line in progress
    bool ended_ = false;
    std::optional<Error> failure_;
};

}  // namespace process
