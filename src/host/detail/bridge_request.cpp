#include "host/detail/bridge_request.h"

#include <charconv>
#include <cstdint>
#include <utility>

namespace host {

namespace {

// Whether the text nests arrays and objects deeper than the limit. Only the
// brackets outside strings count; whether the text is JSON at all is the
// parser's to say.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (in_string) {
            if (c == '\\') {
                ++at;  // the escaped character cannot end the string
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// The id of a request that cannot be read whole (one with half of a
// surrogate pair in a string, say, or nested too deep), so that its page
// still hears why: the bridge object writes the id first, as an integer.
nlohmann::json leading_id(std::string_view text) {
    constexpr std::string_view start = R"({"id":)";
    if (!text.starts_with(start)) {
        return nullptr;
    }
    text.remove_prefix(start.size());
    std::uint64_t id = 0;
    auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (failure != std::errc{} || end == text.data() + text.size() || *end != ',') {
        return nullptr;
    }
    return id;
}

// JSON text for the page. A child's output may hold bytes that are not
// UTF-8: they are replaced.
std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::expected<Request, Unread> read_request(std::string_view text) {
    if (nests_deeper_than(text, deepest_request)) {
        return std::unexpected(Unread{leading_id(text), "a call may nest arrays and objects " +
                                                            std::to_string(deepest_request) +
                                                            " levels deep at most"});
    }
    auto request = nlohmann::json::parse(text, nullptr, false);
    if (request.is_discarded()) {
        return std::unexpected(Unread{leading_id(text), malformed_call});
    }
    if (!request.is_object()) {
        return std::unexpected(Unread{nullptr, malformed_call});
    }
    nlohmann::json id = nullptr;
    if (auto found = request.find("id"); found != request.end()) {
        id = std::move(*found);
    }
    auto name = request.find("name");
    if (name == request.end() || !name->is_string()) {
        return std::unexpected(Unread{std::move(id), "a call's name must be a string"});
    }
    auto args = nlohmann::json::object();
    if (auto found = request.find("args"); found != request.end() && !found->is_null()) {
        args = std::move(*found);
    }
    return Request{std::move(id), name->get<std::string>(), std::move(args)};
}

std::string answer_event(const nlohmann::json& id, const Answer& answer) {
    std::string text = R"({"id":)" + json_text(id);
    if (answer) {
        text += R"(,"value":)";
        text += json_text(*answer);
    } else {
        text += R"(,"error":)";
        text += json_text(answer.error());
    }
    text += '}';
    return text;
}

std::string deliver_event(const Answer& values) {
    return values && !values->empty() ? json_text(*values) : std::string{};
}

}  // namespace host
