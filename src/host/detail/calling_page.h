#pragma once

// Internal to the host: which page a call comes from, from what the relay
// reports about the frame that sent it and what the view last committed.

#include <optional>
#include <string_view>

#include "host/policy.h"
#include "url/url.h"

namespace host {

enum class Frame { top, other };

struct PageAddress {
    PageKind kind;
    url::Url address;
};

// The top frame's document at the address the relay read, if that document
// is of the origin the view last committed. Nothing for a frame other than
// the top frame (a frame of another origin; one of the page's origin calls
// through the top frame's relay), nor for a late call of a document the view
// no longer shows, which is never decided with the next page's address.
std::optional<PageAddress> calling_page(Frame frame, std::string_view address,
                                        const std::optional<url::Url>& committed,
                                        bool (*is_local)(const url::Url&));

}  // namespace host
