#pragma once

// Internal to the host: which page a call comes from, from what the relay
// reports about the frame and document that sent it and what the view last
// committed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "host/policy.h"
#include "url/url.h"

namespace host {

enum class Frame { top, other };

struct PageAddress {
    PageKind kind;
    url::Url address;
};

// The view's top documents, each known by the key its relay chose, with the
// address it reported last. A relay reports its document's address only
// when it has changed since its own last message, so that no call carries
// (nor has the host read again) an address the page may have made as long
// as it likes. The host reads each address once, and every call of that
// document is then decided with it. Main thread only.
class CallingPages {
  public:
    explicit CallingPages(bool (*is_local)(const url::Url&)) : is_local_{is_local} {}

    // The view committed a document at this address (none when it is not
    // one the host reads): the documents before it have gone, and so has
    // what they reported.
    void committed(std::optional<url::Url> address);
    // The view shows no document any more.
    void ended() { committed(std::nullopt); }

    // The page of one of the relay's messages, at its arrival: the top
    // frame's document under that key, at the address it reports now or
    // reported last, when that address is of the origin the view last
    // committed. Nothing for a frame other than the top frame (a frame of
    // another origin; one of the page's origin calls through the top
    // frame's relay); nothing for a key the host has not heard an address
    // from since the commit, which is a late call of a document the view no
    // longer shows and is never decided with the next page's address; and
    // nothing from a document whose address is of another origin.
    std::shared_ptr<const PageAddress> page_of(Frame frame, std::uint64_t document,
                                               const std::optional<std::string_view>& address);

  private:
    bool (*is_local_)(const url::Url&);
    std::optional<url::Url> committed_;
    std::unordered_map<std::uint64_t, std::shared_ptr<const PageAddress>> documents_;
};

}  // namespace host
