#include "url/punycode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

namespace url {
namespace {

// Section 5: the parameter values for Punycode.
constexpr std::uint32_t base = 36;
constexpr std::uint32_t tmin = 1;
constexpr std::uint32_t tmax = 26;
constexpr std::uint32_t skew = 38;
constexpr std::uint32_t damp = 700;
constexpr std::uint32_t initial_bias = 72;
constexpr std::uint32_t initial_n = 0x80;
constexpr char32_t delimiter = '-';

// Section 6.4: the integers are unsigned and 32 bits wide, and every
// operation that could pass maxint fails instead.
constexpr std::uint32_t maxint = std::numeric_limits<std::uint32_t>::max();

constexpr bool is_basic(char32_t c) {
    return c < 0x80;
}

// Section 5: the digit-values of the basic code points that have one.
std::optional<std::uint32_t> digit_value(char32_t c) {
    if (c >= '0' && c <= '9') {
        return c - '0' + 26;
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a';
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    return std::nullopt;
}

// The lower-case basic code point for a digit-value.
char digit_code_point(std::uint32_t digit) {
    return static_cast<char>(digit < 26 ? 'a' + digit : '0' + (digit - 26));
}

// The threshold t of the digit at position k (6.2 and 6.3). The "+ tmin" the
// RFC shows in braces makes no difference with tmin 1.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    if (k <= bias) {
        return tmin;
    }
    return k >= bias + tmax ? tmax : k - bias;
}

// 6.1 Bias adaptation function.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t numpoints, bool firsttime) {
    delta = firsttime ? delta / damp : delta / 2;
    delta += delta / numpoints;
    std::uint32_t k = 0;
    while (delta > ((base - tmin) * tmax) / 2) {
        delta /= base - tmin;
        k += base;
    }
    return k + (((base - tmin + 1) * delta) / (delta + skew));
}

// The integer q as a generalized variable-length integer (6.3): digits of
// decreasing thresholds, the last below its threshold.
void encode_integer(std::uint32_t q, std::uint32_t bias, std::string& out) {
    for (std::uint32_t k = base;; k += base) {
        std::uint32_t t = threshold(k, bias);
        if (q < t) {
            break;
        }
        out.push_back(digit_code_point(t + (q - t) % (base - t)));
        q = (q - t) / (base - t);
    }
    out.push_back(digit_code_point(q));
}

// Which positions of a label are marked, in a Fenwick tree: how many marked
// positions come before a position, and which one has k marked ones before
// it, each in time logarithmic in the label's length. With it, each
// procedure takes time in n log n for n code points instead of the square of
// n, as the RFC's direct statement of them does (a scan of the label for
// each code point value, an insertion into the middle of the output for each
// code point).
class MarkedPositions {
  public:
    // size positions, all marked or none.
    MarkedPositions(std::size_t size, bool marked) : size_{size} {
        for (std::size_t i = 1; i <= size; ++i) {
            // A node holds the count of the (i & -i) positions that end at i.
            tree_[i] = marked ? static_cast<std::uint16_t>(i & (~i + 1)) : 0;
        }
    }

    void mark(std::size_t position) {
        for (std::size_t i = position + 1; i <= size_; i += i & (~i + 1)) {
            ++tree_[i];
        }
    }

    // How many positions before position are marked.
    std::uint32_t count_before(std::size_t position) const {
        std::uint32_t count = 0;
        for (std::size_t i = position; i > 0; i &= i - 1) {
            count += tree_[i];
        }
        return count;
    }

    // Unmarks the marked position that has k marked ones before it (there
    // must be one), and returns it. The search goes down from the largest
    // node: a node it does not step over holds that position, so the same
    // pass takes the position out of its count.
    std::size_t take_marked(std::uint32_t k) {
        std::size_t position = 0;
        for (std::size_t step = std::bit_floor(size_); step > 0; step >>= 1) {
            if (position + step > size_) {
                continue;
            }
            if (tree_[position + step] <= k) {
                position += step;
                k -= tree_[position];
            } else {
                --tree_[position + step];
            }
        }
        return position;
    }

  private:
    std::size_t size_;
    std::array<std::uint16_t, max_punycode_label + 1> tree_;
};

}  // namespace

// 6.3 Encoding procedure.
bool punycode_encode(std::u32string_view input, std::string& out) {
    if (input.size() > max_punycode_label) {
        return false;
    }
    // let n = initial_n, let delta = 0, let bias = initial_bias
    std::uint32_t n = initial_n;
    std::uint32_t delta = 0;
    std::uint32_t bias = initial_bias;
    // let h = b = the number of basic code points in the input; copy them to
    // the output in order, followed by a delimiter if b > 0. The positions
    // of the code points below n are marked: first the basic ones. The
    // others are sorted by value, then position, which is the order the
    // procedure reaches them in; a code point (21 bits at most) and its
    // position make one key, the position in the bits below position_bits.
    constexpr unsigned position_bits = 10;
    static_assert(max_punycode_label <= 1U << position_bits);
    constexpr std::uint32_t position_mask = (1U << position_bits) - 1;
    MarkedPositions below_n(input.size(), false);
    std::array<std::uint32_t, max_punycode_label> non_basic;
    std::size_t non_basic_count = 0;
    for (std::size_t position = 0; position < input.size(); ++position) {
        char32_t c = input[position];
        if (is_basic(c)) {
            out.push_back(static_cast<char>(c));
            below_n.mark(position);
        } else if (c > 0x10FFFF) {
            return false;
        } else {
            non_basic[non_basic_count++] = static_cast<std::uint32_t>(c) << position_bits |
                                           static_cast<std::uint32_t>(position);
        }
    }
    std::sort(non_basic.begin(), non_basic.begin() + non_basic_count);
    auto b = static_cast<std::uint32_t>(input.size() - non_basic_count);
    std::uint32_t h = b;
    if (b > 0) {
        out.push_back(static_cast<char>(delimiter));
    }
    // Fail on overflow, as each increment of delta does.
    auto add_to_delta = [&delta](std::uint32_t count) {
        if (count > maxint - delta) {
            return false;
        }
        delta += count;
        return true;
    };
    for (std::size_t next = 0; next < non_basic_count;) {
        // let m = the minimum {non-basic} code point >= n in the input
        char32_t m = non_basic[next] >> position_bits;
        // let delta = delta + (m - n) * (h + 1), fail on overflow
        if (m - n > (maxint - delta) / (h + 1)) {
            return false;
        }
        delta += (m - n) * (h + 1);
        n = m;
        // For each code point c of the input in order, delta counts each
        // c < n; at each c == n it is encoded and starts again from 0.
        std::uint32_t counted = 0;  // the code points below n up to the last c == n
        std::size_t first = next;
        for (; next < non_basic_count && non_basic[next] >> position_bits == m; ++next) {
            std::uint32_t below = below_n.count_before(non_basic[next] & position_mask);
            if (!add_to_delta(below - counted)) {
                return false;
            }
            encode_integer(delta, bias, out);
            bias = adapt(delta, h + 1, h == b);
            delta = 0;
            ++h;
            counted = below;
        }
        if (!add_to_delta(below_n.count_before(input.size()) - counted)) {
            return false;
        }
        for (std::size_t i = first; i < next; ++i) {
            below_n.mark(non_basic[i] & position_mask);
        }
        // increment delta and n
        if (delta == maxint) {
            return false;
        }
        ++delta;
        ++n;
    }
    return true;
}

// 6.2 Decoding procedure.
bool punycode_decode(std::u32string_view input, std::u32string& output) {
    output.clear();
    // let n = initial_n, let i = 0, let bias = initial_bias, let output = an empty string
    std::uint32_t n = initial_n;
    std::uint32_t i = 0;
    std::uint32_t bias = initial_bias;
    // consume all code points before the last delimiter (if there is one)
    // and copy them to output, fail on any non-basic code point; if more
    // than zero code points were consumed then consume one more (which will
    // be the last delimiter)
    std::u32string_view basic;
    std::size_t in = 0;
    std::size_t last_delimiter = input.rfind(delimiter);
    if (last_delimiter != std::u32string_view::npos && last_delimiter > 0) {
        if (last_delimiter > max_punycode_label) {
            return false;
        }
        basic = input.substr(0, last_delimiter);
        for (char32_t c : basic) {
            if (!is_basic(c)) {
                return false;
            }
        }
        in = last_delimiter + 1;
    }
    // Each insertion into output is recorded, the code point and the index
    // it had then, and carried out once all are known.
    std::array<char32_t, max_punycode_label> inserted;
    std::array<std::uint16_t, max_punycode_label> inserted_at;
    std::size_t insertions = 0;
    std::size_t length = basic.size();
    // while the input is not exhausted do begin
    while (in < input.size()) {
        // let oldi = i, let w = 1
        std::uint32_t oldi = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = base;; k += base) {
            // consume a code point, or fail if there was none to consume; let
            // digit = the code point's digit-value, fail if it has none
            if (in == input.size()) {
                return false;
            }
            auto digit = digit_value(input[in++]);
            if (!digit) {
                return false;
            }
            // let i = i + digit * w, fail on overflow
            if (*digit > (maxint - i) / w) {
                return false;
            }
            i += *digit * w;
            // let t = tmin if k <= bias {+ tmin}, or tmax if k >= bias + tmax,
            // or k - bias otherwise; if digit < t then break
            std::uint32_t t = threshold(k, bias);
            if (*digit < t) {
                break;
            }
            // let w = w * (base - t), fail on overflow
            if (w > maxint / (base - t)) {
                return false;
            }
            w *= base - t;
        }
        auto size = static_cast<std::uint32_t>(length + 1);
        // let bias = adapt(i - oldi, length(output) + 1, test oldi is 0?)
        bias = adapt(i - oldi, size, oldi == 0);
        // let n = n + i div (length(output) + 1), fail on overflow
        if (i / size > maxint - n) {
            return false;
        }
        n += i / size;
        // let i = i mod (length(output) + 1)
        i %= size;
        // n is never basic, as it only grows from initial_n; it must be a
        // Unicode scalar value for UTS #46 to read the label.
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF) || length == max_punycode_label) {
            return false;
        }
        // insert n into output at position i; increment i
        inserted[insertions] = static_cast<char32_t>(n);
        inserted_at[insertions] = static_cast<std::uint16_t>(i);
        ++insertions;
        ++length;
        ++i;
    }
    // The last code point inserted stays at its index. Each one before it
    // ends at the place that has its index among the places the later ones
    // left free; the basic code points fill the places left, in order.
    constexpr char32_t unfilled = std::numeric_limits<char32_t>::max();
    output.assign(length, unfilled);
    MarkedPositions free_places(length, true);
    for (std::size_t j = insertions; j-- > 0;) {
        output[free_places.take_marked(inserted_at[j])] = inserted[j];
    }
    auto next_basic = basic.begin();
    for (char32_t& c : output) {
        if (c == unfilled) {
            c = *next_basic++;
        }
    }
    return true;
}

}  // namespace url
