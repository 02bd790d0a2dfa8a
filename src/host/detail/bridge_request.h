#pragma once

// Internal to the host: a page's call as the bridge object writes it, the
// JSON text {id, name, args}, read and checked; and the texts of the answers
// that the relay hands back to the page unread.

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "host/detail/reply_state.h"

namespace host {

// The longest request a page may send, in characters of its text as the
// page counts them; the relay refuses a longer one before it leaves the
// page's process. The largest argument of any operation granted to pages is
// an image's pixels (image `new`, `from_bytes`; `rgba` answers them): at
// most 1024 x 1024 pixels of four bytes, each byte at most four characters
// of JSON ("255,"), so 16 MiB, and 64 KiB for the rest of the call.
inline constexpr std::size_t largest_request = 16 * 1024 * 1024 + 64 * 1024;

// The deepest a request may nest arrays and objects, the request itself
// counted. Far beyond what any operation reads (a menu's submenus nest a few
// levels each), and shallow enough that nothing that walks a value
// recursively ever runs out of stack on it.
inline constexpr std::size_t deepest_request = 128;

// A call, read.
struct Request {
    nlohmann::json id;
    std::string name;
    nlohmann::json args;  // an object; empty when the page passed none
};

// A request the host does not carry out: the reason, and the id of the call
// to answer with it (null when there is none to read).
struct Unread {
    nlohmann::json id;
    std::string reason;
};

inline constexpr const char* malformed_call = "the bridge got a malformed call";

// Reads the request; a text that is no request, nests too deep or names no
// call is refused with a reason, by its id when it has one.
std::expected<Request, Unread> read_request(std::string_view text);

// The text of the answer event: {id, value} or {id, error}.
std::string answer_event(const nlohmann::json& id, const Answer& answer);

// The text of the deliver event: the values waiting for the page's
// callbacks, [[callback id, value], ...]; empty when none wait.
std::string deliver_event(const Answer& values);

}  // namespace host
