/*
 * Splits long UTF-8 answers into pieces a relay takes one by one, and gathers a request's parts
 * under its key until the last arrives. Both keep a byte total against a cap, evict the oldest
 * texts to make room, and forget everything on clear.
 */
#include "host/detail/text_pieces.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "host/detail/main_thread_check.h"

namespace host {

namespace {

// Where the piece that begins at `from` ends: as far as a piece may reach,
// then back to the start of the character there.
std::size_t piece_end(std::string_view text, std::size_t from) {
    // Backs off continuation bytes (10xxxxxx), but never to `from` itself, so each piece holds at
    // least one byte. Example: a three-byte character that begins at byte 1048575 makes the first
    // piece end there, not at 1048576.
    auto end = std::min(text.size(), from + piece_bytes);
    while (end < text.size() && end > from + 1 &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return end;
}

}  // namespace

bool RequestParts::add(std::uint64_t key, const std::string& part, std::size_t most) {
    assert_main_thread();
    auto [request, begun] = requests_.try_emplace(key);
    if (begun) {
        request->second.begun = next_++;
    }
    // The whole request goes, the parts kept before it included, not just this part.
    if (request->second.text.size() + part.size() > most) {
        drop(request);
        return false;
    }
    // The other requests go, the one begun first first.
    while (kept_ + part.size() > most_kept_) {
        auto oldest = requests_.end();
        for (auto other = requests_.begin(); other != requests_.end(); ++other) {
            if (other != request &&
                (oldest == requests_.end() || other->second.begun < oldest->second.begun)) {
                oldest = other;
            }
        }
        // Only this request is left: the total is then this request's text alone, at most `most`
        // bytes.
        if (oldest == requests_.end()) {
            break;
        }
        drop(oldest);
    }
    request->second.text += part;
    kept_ += part.size();
    return true;
}

std::string RequestParts::finish(std::uint64_t key, std::string last) {
    assert_main_thread();
    auto found = requests_.find(key);
    if (found == requests_.end()) {
        // No parts were kept for this key, or they were dropped: the last part alone is the
        // request.
        return last;
    }
    auto request = std::move(found->second.text);
    drop(found);
    request += last;
    return request;
}

void RequestParts::clear() {
    assert_main_thread();
    requests_.clear();
    kept_ = 0;
}

void RequestParts::drop(std::map<std::uint64_t, Request>::iterator request) {
    kept_ -= request->second.text.size();
    requests_.erase(request);
}

AnswerPieces::Stored AnswerPieces::store(std::string text) {
    assert_main_thread();
    Stored stored{next_key_++, 0};
    // Counts pieces with the same cuts take will make; an empty text has none.
    for (std::size_t at = 0; at < text.size(); at = piece_end(text, at)) {
        ++stored.pieces;
    }
    // The answers stored first go first: keys grow in the order of storing.
    while (!answers_.empty() && kept_ + text.size() > most_kept_) {
        kept_ -= answers_.begin()->second.text.size();
        answers_.erase(answers_.begin());
    }
    kept_ += text.size();
    answers_.emplace(stored.key, Answer{std::move(text)});
    return stored;
}

AnswerPieces::Piece AnswerPieces::take(std::uint64_t key) {
    assert_main_thread();
    auto found = answers_.find(key);
    if (found == answers_.end()) {
        return {};
    }
    auto& answer = found->second;
    auto end = piece_end(answer.text, answer.taken);
    Piece piece{answer.text.substr(answer.taken, end - answer.taken), end == answer.text.size()};
    answer.taken = end;
    if (piece.last) {
        kept_ -= answer.text.size();
        answers_.erase(found);
    }
    return piece;
}

void AnswerPieces::clear() {
    assert_main_thread();
    answers_.clear();
    kept_ = 0;
}

}  // namespace host
