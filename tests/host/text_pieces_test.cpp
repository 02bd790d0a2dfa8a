/*
 * Checks two keyed stores of text. host::AnswerPieces splits a stored answer into pieces of at
 * most host::piece_bytes, cut only at UTF-8 character starts, and hands them out one take at a
 * time. host::RequestParts joins the parts added under a key into one request on finish. Both
 * forget a key once it is done or cleared, and an unknown key yields empty text. Given a byte
 * limit at construction, each drops its oldest unfinished entries once what it keeps goes over
 * that limit.
 */
#include "host/detail/text_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Characters of one to four bytes, so that every cut falls somewhere else.
std::string mixed_text(std::size_t bytes) {
    // UTF-8 encodings of one, two, three and four bytes.
    const std::string characters[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    std::string text;
    // Repeats the four until at least the asked number of bytes, so the text may run up to three
    // bytes over.
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += characters[i % 4];
    }
    return text;
}

bool starts_a_character(const std::string& text) {
    // A UTF-8 continuation byte has the form 10xxxxxx, so masking with 0xC0 gives 0x80 only for
    // one; an empty piece counts as a start.
    return text.empty() || (static_cast<unsigned char>(text[0]) & 0xC0) != 0x80;
}

TEST(AnswerPieces, AnAnswerIsTakenWholeInPiecesCutBetweenCharacters) {
    host::AnswerPieces answers;
    // Prefixing 0 to 3 'x' shifts every piece boundary against the characters, so cuts land inside
    // each character length.
    for (std::size_t offset : {0, 1, 2, 3}) {
        auto text = std::string(offset, 'x') + mixed_text(3 * host::piece_bytes + 5);
        auto stored = answers.store(text);
        // The text is a few bytes over three full pieces, so it takes a fourth; cuts moved back to
        // character starts must not need a fifth.
        EXPECT_EQ(stored.pieces, 4u);
        std::string joined;
        for (std::size_t i = 0; i < stored.pieces; ++i) {
            auto piece = answers.take(stored.key);
            EXPECT_LE(piece.text.size(), host::piece_bytes);
            EXPECT_TRUE(starts_a_character(piece.text));
            // Only the final take marks its piece as last.
            EXPECT_EQ(piece.last, i + 1 == stored.pieces);
            joined += piece.text;
        }
        EXPECT_EQ(joined, text) << offset;
        // Gone with its last piece.
        EXPECT_EQ(answers.take(stored.key).text, "");
    }
}

TEST(AnswerPieces, KeysAreTheirAnswersOwnAndAPageThatGoesTakesItsAnswersAlong) {
    host::AnswerPieces answers;
    auto first = answers.store(std::string(host::piece_bytes + 1, 'a'));
    auto second = answers.store(std::string(host::piece_bytes + 1, 'b'));
    EXPECT_NE(first.key, second.key);
    EXPECT_EQ(answers.take(second.key).text, std::string(host::piece_bytes, 'b'));
    EXPECT_EQ(answers.take(first.key).text, std::string(host::piece_bytes, 'a'));
    EXPECT_EQ(answers.take(12345).text, "");
    answers.clear();
    EXPECT_EQ(answers.take(first.key).text, "");
}

TEST(RequestParts, PartsJoinTheirRequestInOrderAndAreBounded) {
    host::RequestParts parts;
    // Keys 7 and 9 interleave; each key keeps its own parts in order.
    EXPECT_TRUE(parts.add(7, "{\"id\":1,", 100));
    EXPECT_TRUE(parts.add(9, "{\"id\":2,", 100));
    EXPECT_TRUE(parts.add(7, "\"name\":", 100));
    EXPECT_EQ(parts.finish(7, "\"x\"}"), "{\"id\":1,\"name\":\"x\"}");
    // A request without parts is its last part alone.
    EXPECT_EQ(parts.finish(8, "{}"), "{}");

    // Adding 100 bytes to key 9 is refused. Finish then gives only its last part, so the refused
    // request lost its earlier part too.
    EXPECT_FALSE(parts.add(9, std::string(100, 'x'), 100));
    EXPECT_EQ(parts.finish(9, "rest"), "rest");

    EXPECT_TRUE(parts.add(3, "gone", 100));
    parts.clear();
    EXPECT_EQ(parts.finish(3, "rest"), "rest");
}

// Frames removed in the middle of their texts never finish them: what a view
// keeps of them is bounded, the oldest going first.
TEST(RequestParts, RequestsNeverFinishedGoOnceTheyKeepTooMuchTheOldestFirst) {
    host::RequestParts parts{10};
    EXPECT_TRUE(parts.add(1, "aaaa", 100));
    EXPECT_TRUE(parts.add(2, "bbbb", 100));
    EXPECT_TRUE(parts.add(1, "a", 100));
    EXPECT_TRUE(parts.add(3, "cccc", 100));  // 13 bytes: the first request goes
    // Dropping key 1 leaves 4 + 4 = 8 bytes, within 10, so keys 2 and 3 keep theirs.
    EXPECT_EQ(parts.finish(1, "!"), "!");
    EXPECT_EQ(parts.finish(2, "!"), "bbbb!");
    EXPECT_EQ(parts.finish(3, "!"), "cccc!");
    // Once finished, a request no longer counts.
    for (std::uint64_t key = 10; key < 20; ++key) {
        // Eight bytes each with a limit of 10: this passes only if a finished request stops
        // counting, since two would make 16.
        EXPECT_TRUE(parts.add(key, "xxxxxxxx", 100));
        EXPECT_EQ(parts.finish(key, ""), "xxxxxxxx");
    }
}

TEST(AnswerPieces, AnswersNeverTakenGoOnceTheyKeepTooMuchTheOldestFirst) {
    host::AnswerPieces answers{10};
    auto first = answers.store("aaaa");
    auto second = answers.store("bbbb");
    auto third = answers.store("cccc");  // 12 bytes: the first answer goes
    // With the first answer gone, 4 + 4 = 8 bytes remain, so the second and third are kept.
    EXPECT_EQ(answers.take(first.key).text, "");
    EXPECT_EQ(answers.take(second.key).text, "bbbb");
    EXPECT_EQ(answers.take(third.key).text, "cccc");
    // Each 8-byte answer is taken before the next is stored; had taken answers still counted, the
    // second would push one out.
    for (int i = 0; i < 10; ++i) {
        auto taken = answers.store("xxxxxxxx");
        EXPECT_EQ(answers.take(taken.key).text, "xxxxxxxx");
    }
}

}  // namespace
