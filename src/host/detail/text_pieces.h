#pragma once

// Internal to the host: long texts that cross between the relay and the host
// in pieces. The engine converts each text it carries, on the host's main
// thread, at length (about 100 ms for 16 MiB each way); in pieces, the
// window's events come between them. Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace host {

// A text longer than this crosses in pieces of at most this many bytes (or,
// from the relay, characters).
inline constexpr std::size_t piece_bytes = 1024 * 1024;

// What a view keeps of the texts on their way, in all: room for the longest
// request and the longest answer at once. A frame removed in the middle of a
// text never sends or takes the rest, and a page may do so again and again:
// past this, the oldest texts go first.
inline constexpr std::size_t most_kept_bytes = 64 * 1024 * 1024;

// The requests a relay sends in parts, each part under the key the relay
// chose for its request, the last with the request itself.
class RequestParts {
  public:
    explicit RequestParts(std::size_t most_kept = most_kept_bytes) : most_kept_{most_kept} {}

    // Keeps the part; false when the request has grown past `most` bytes,
    // and is then dropped.
    bool add(std::uint64_t key, const std::string& part, std::size_t most);
    // The whole request, the parts kept before it and the last.
    std::string finish(std::uint64_t key, std::string last);
    // The page has gone: so have its requests.
    void clear();

  private:
    struct Request {
        std::string text;
        std::uint64_t begun = 0;  // the order requests began in
    };

    void drop(std::map<std::uint64_t, Request>::iterator request);

    std::size_t most_kept_;
    std::size_t kept_ = 0;
    std::uint64_t next_ = 0;
    std::map<std::uint64_t, Request> requests_;
};

// The answers too long to go whole, which the relay takes a piece at a time.
class AnswerPieces {
  public:
    struct Stored {
        std::uint64_t key = 0;
        std::size_t pieces = 0;
    };
    struct Piece {
        std::string text;  // empty for a key unknown or whose pieces were all taken
        bool last = false;
    };

    explicit AnswerPieces(std::size_t most_kept = most_kept_bytes) : most_kept_{most_kept} {}

    // Keeps the answer (UTF-8) until its last piece is taken.
    Stored store(std::string text);
    // The next piece, cut between characters; the answer goes with its last.
    Piece take(std::uint64_t key);
    // The page has gone: so have its answers.
    void clear();

  private:
    struct Answer {
        std::string text;
        std::size_t taken = 0;  // bytes
    };

    std::size_t most_kept_;
    std::size_t kept_ = 0;
    std::uint64_t next_key_ = 1;
    std::map<std::uint64_t, Answer> answers_;
};

}  // namespace host
