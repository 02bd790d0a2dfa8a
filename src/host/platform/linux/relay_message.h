#pragma once

// What the relay posts to the host's handler, read from the engine's value.
// Who sent it (the frame, its document's key, its address) comes from the
// relay alone, never from the page.

#include <jsc/jsc.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/detail/calling_page.h"

namespace host {

// Who sent a message, read as soon as it comes: the page it is from is the
// one the view shows then.
struct RelayEnvelope {
    Frame frame = Frame::other;
    // The key the relay chose for its document.
    std::uint64_t document = 0;
    // The top frame's address, in the first message after it changed.
    std::optional<std::string> address;
};

// What a message asks.
struct RelayMessage {
    enum class Kind {
        request,  // {request, parts?}: a page's call, the last of its parts if it has parts
        part,     // {part, parts}: a part of a long request, to come before the rest
        fetch,    // {fetch: true}: the values waiting for the page's callbacks
        take,     // {take}: the next piece of a long answer
    };

    Kind kind = Kind::request;
    std::string text;  // of a request or a part
    // The key of a request's parts (none when it has none), or of the answer
    // to take.
    std::optional<std::uint64_t> key;
};

// None for anything the relay does not send.
std::optional<RelayEnvelope> read_relay_envelope(JSCValue* value);
std::optional<RelayMessage> read_relay_message(JSCValue* value);

}  // namespace host
