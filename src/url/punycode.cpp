#include "url/punycode.h"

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
    // the output in order, followed by a delimiter if b > 0. No code point
    // of the input is non-basic and below n, n being the smallest non-basic one.
    std::uint32_t b = 0;
    for (char32_t c : input) {
        if (is_basic(c)) {
            out.push_back(static_cast<char>(c));
            ++b;
        }
    }
    std::uint32_t h = b;
    if (b > 0) {
        out.push_back(static_cast<char>(delimiter));
    }
    while (h < input.size()) {
        // let m = the minimum {non-basic} code point >= n in the input
        char32_t m = maxint;
        for (char32_t c : input) {
            if (c >= n && c < m) {
                m = c;
            }
        }
        // let delta = delta + (m - n) * (h + 1), fail on overflow
        if (m - n > (maxint - delta) / (h + 1)) {
            return false;
        }
        delta += (m - n) * (h + 1);
        n = m;
        for (char32_t c : input) {
            // if c < n {or c is basic} then increment delta, fail on overflow
            if (c < n) {
                if (delta == maxint) {
                    return false;
                }
                ++delta;
            }
            if (c == n) {
                // Represent delta as a generalized variable-length integer.
                std::uint32_t q = delta;
                for (std::uint32_t k = base;; k += base) {
                    std::uint32_t t = threshold(k, bias);
                    if (q < t) {
                        break;
                    }
                    out.push_back(digit_code_point(t + (q - t) % (base - t)));
                    q = (q - t) / (base - t);
                }
                out.push_back(digit_code_point(q));
                bias = adapt(delta, h + 1, h == b);
                delta = 0;
                ++h;
            }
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
    std::size_t in = 0;
    std::size_t last_delimiter = input.rfind(delimiter);
    if (last_delimiter != std::u32string_view::npos && last_delimiter > 0) {
        if (last_delimiter > max_punycode_label) {
            return false;
        }
        for (char32_t c : input.substr(0, last_delimiter)) {
            if (!is_basic(c)) {
                return false;
            }
            output.push_back(c);
        }
        in = last_delimiter + 1;
    }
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
        auto length = static_cast<std::uint32_t>(output.size() + 1);
        // let bias = adapt(i - oldi, length(output) + 1, test oldi is 0?)
        bias = adapt(i - oldi, length, oldi == 0);
        // let n = n + i div (length(output) + 1), fail on overflow
        if (i / length > maxint - n) {
            return false;
        }
        n += i / length;
        // let i = i mod (length(output) + 1)
        i %= length;
        // n is never basic, as it only grows from initial_n; it must be a
        // Unicode scalar value for UTS #46 to read the label.
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF) || output.size() == max_punycode_label) {
            return false;
        }
        // insert n into output at position i; increment i
        output.insert(output.begin() + i, static_cast<char32_t>(n));
        ++i;
    }
    return true;
}

}  // namespace url
