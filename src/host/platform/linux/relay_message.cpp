/*
 * Reads the relay's posted object property by property into typed fields and rejects anything
 * whose types do not fit. An envelope needs a frame string and a document key; its address is
 * optional. A message is tried as request, part, take and fetch, in that order, so the first
 * property that fits decides its kind.
 */
#include "host/platform/linux/relay_message.h"

#include <cmath>
#include <utility>

namespace host {

namespace {

// Frees the property on every way out.
class Property {
  public:
    // Holds the reference the getter returns, released once by the destructor; copying is deleted
    // so it is never released twice.
    Property(JSCValue* message, const char* name)
        : value_{jsc_value_object_get_property(message, name)} {}
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    ~Property() { g_object_unref(value_); }
    JSCValue* get() const { return value_; }

  private:
    JSCValue* value_;
};

std::optional<std::string> string_property(JSCValue* message, const char* name) {
    Property property{message, name};
    if (!jsc_value_is_string(property.get())) {
        return std::nullopt;
    }
    // As bytes: a string may hold NUL characters.
    GBytes* bytes = jsc_value_to_string_as_bytes(property.get());
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string text;
    // An empty string may come with no data pointer, so the text is assigned only when there are
    // bytes.
    if (size > 0) {
        text.assign(data, size);
    }
    g_bytes_unref(bytes);
    return text;
}

// A key: a whole number from 1 to 2^53 - 1, the integers a script's numbers
// hold exactly.
std::optional<std::uint64_t> key_property(JSCValue* message, const char* name) {
    Property property{message, name};
    if (!jsc_value_is_number(property.get())) {
        return std::nullopt;
    }
    double number = jsc_value_to_double(property.get());
    // NaN fails here too, since NaN != floor(NaN). 0, 3.5 and 2^53 are rejected; 1 and
    // 9007199254740991 (2^53 - 1) pass.
    if (number < 1 || number > 9007199254740991.0 || number != std::floor(number)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(number);
}

bool is_fetch(JSCValue* message) {
    Property property{message, "fetch"};
    return jsc_value_is_boolean(property.get()) && jsc_value_to_boolean(property.get());
}

}  // namespace

std::optional<RelayEnvelope> read_relay_envelope(JSCValue* value) {
    if (!jsc_value_is_object(value)) {
        return std::nullopt;
    }
    auto frame = string_property(value, "frame");
    auto document = key_property(value, "document");
    if (!frame || !document) {
        return std::nullopt;
    }
    RelayEnvelope envelope;
    // Any frame name other than "top" counts as another frame.
    envelope.frame = *frame == "top" ? Frame::top : Frame::other;
    envelope.document = *document;
    envelope.address = string_property(value, "address");
    return envelope;
}

std::optional<RelayMessage> read_relay_message(JSCValue* value) {
    RelayMessage message;
    if (auto request = string_property(value, "request")) {
        message.kind = RelayMessage::Kind::request;
        message.text = std::move(*request);
        // For a request, a parts key that is missing or not a valid key is the same as none.
        message.key = key_property(value, "parts");
    } else if (auto part = string_property(value, "part")) {
        message.kind = RelayMessage::Kind::part;
        message.text = std::move(*part);
        message.key = key_property(value, "parts");
        // A part is useless without the key that joins it to its request, so it is rejected.
        if (!message.key) {
            return std::nullopt;
        }
    } else if (auto key = key_property(value, "take")) {
        message.kind = RelayMessage::Kind::take;
        message.key = key;
    } else if (is_fetch(value)) {
        message.kind = RelayMessage::Kind::fetch;
    } else {
        return std::nullopt;
    }
    return message;
}

}  // namespace host
