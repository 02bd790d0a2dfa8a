// Prints the time the URL parser takes per URL, and the heap allocations it
// makes per URL, for each kind of URL of a mix and for the whole mix; then
// the time it takes per URL whose host is a megabyte of one shape, against a
// megabyte of ordinary ASCII labels.
// Run a release build: url_bench [SECONDS_PER_KIND]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace {

std::atomic<long> allocations{0};

struct Kind {
    const char* name;
    std::vector<std::string> urls;
};

std::vector<Kind> mix() {
    return {
        {"loopback announcement",
         {"http://127.0.0.1:49152/", "http://127.0.0.1:8000/",
          "http://127.0.0.1:65000/index.html"}},
        {"long path with query",
         {"https://www.example.com/api/v2/users/12345/profile/settings/notifications?include=email"
          "&sort=desc&page=3#section-2",
          "https://docs.example.org/guide/chapter-07/section-03/part-2/"
          "index.html?lang=fr&theme=dark",
          "http://shop.example.net/catalog/books/fiction/science-fiction/page/"
          "42?sort=price&order=asc"
          "&filter=in-stock"}},
        {"ordinary",
         {"https://example.com/", "http://www.example.org/index.html",
          "https://user:pass@example.com:8443/login?next=/home"}},
        {"IDN host",
         {"https://b\xc3\xbc"
          "cher.example/katalog?q=1",
          "http://\xe4\xbe\x8b\xe3\x81\x88.\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88/",
          "https://xn--bcher-kva.example/"}},
        {"IPv6 host",
         {"http://[2001:db8::1]:8080/index.html", "http://[::1]/",
          "https://[::ffff:192.168.1.1]/status"}},
        {"file URL",
         {"file:///C:/Users/Public/Documents/report.pdf", "file:///srv/partage/notes.txt",
          "file://server/share/folder/file.txt"}},
    };
}

struct Figures {
    double ns_per_url;      // wall-clock time
    double cpu_ns_per_url;  // this thread's processor time, steadier on a shared machine
    double allocations_per_url;
};

double thread_cpu_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

Figures measure(const std::vector<std::string>& urls, double seconds) {
    using Clock = std::chrono::steady_clock;
    std::size_t sink = 0;
    long count = 0;
    long allocated = 0;
    auto start = Clock::now();
    double cpu_start = thread_cpu_ns();
    auto deadline = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        for (int round = 0; round < 1000; ++round) {
            for (const std::string& text : urls) {
                long before = allocations.load(std::memory_order_relaxed);
                auto parsed = url::parse(text);
                allocated += allocations.load(std::memory_order_relaxed) - before;
                sink += parsed ? parsed->href().size() : 1;
                ++count;
            }
        }
    }
    double elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    double cpu = thread_cpu_ns() - cpu_start;
    if (sink == 0) {
        std::puts("");
    }
    auto per_url = [count](double total) { return total / static_cast<double>(count); };
    return {per_url(elapsed), per_url(cpu), per_url(static_cast<double>(allocated))};
}

void print(const char* name, const Figures& figures) {
    std::printf("%-24s %12.0f %16.0f %16.2f\n", name, figures.ns_per_url, figures.cpu_ns_per_url,
                figures.allocations_per_url);
}

// Hosts of a megabyte, each built to stress one step of the host parser.
constexpr std::size_t megabyte = std::size_t{1} << 20;

// Copies of unit, as many as fit in a megabyte after prefix, then suffix.
std::string megabyte_of(std::string_view prefix, std::string_view unit,
                        std::string_view suffix = "") {
    std::string host(prefix);
    while (host.size() + unit.size() + suffix.size() <= megabyte) {
        host += unit;
    }
    return host += suffix;
}

// The UTF-8 form of a code point of the Basic Multilingual Plane.
std::string utf8(char32_t c) {
    std::string bytes;
    if (c < 0x80) {
        bytes += static_cast<char>(c);
    } else if (c < 0x800) {
        bytes += static_cast<char>(0xC0 | (c >> 6));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes += static_cast<char>(0xE0 | (c >> 12));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
    return bytes;
}

struct Shape {
    const char* name;
    std::string host;
};

// Copies of text, count times.
std::string repeated(std::string_view text, std::size_t count) {
    std::string result;
    for (std::size_t i = 0; i < count; ++i) {
        result += text;
    }
    return result;
}

// The shapes come in two forms where it matters: one huge label, which
// fails as soon as it is too long to convert, and labels of about 1000 code
// points, the most a label may convert, which go through every step.
std::vector<Shape> shapes() {
    const std::string u_umlaut = utf8(0xFC);
    // A label in Punycode is decoded only in a domain that is not all ASCII.
    const std::string idn = u_umlaut + ".";
    std::string distinct;
    for (char32_t c = 0x4E00; c < 0x4E00 + 1000; ++c) {
        distinct += utf8(c);
    }
    // Combining marks whose classes go down (U+0301 is 230, U+0316 220), so
    // that each must move in front of those before it; U+0F73 decomposes
    // into two marks of classes 129 and 130.
    const std::string falling_marks = utf8(0x301) + utf8(0x316);
    const std::string splitting_marks = utf8(0x301) + utf8(0xF73);
    // U+FDFA maps to 18 code points, U+FDF2 to 5 that make a valid label.
    const std::string ligature = utf8(0xFDF2);
    // U+0628 ARABIC LETTER BEH joins on both sides, so a ZERO WIDTH
    // NON-JOINER may stand between two; U+064E is a transparent mark.
    const std::string beh = utf8(0x628);
    const std::string zwnj = utf8(0x200C);
    const std::string beh_fatha = beh + utf8(0x64E);
    return {
        {"ASCII labels", megabyte_of("", "abcdefghij.")},
        {"xn-- labels, ASCII", megabyte_of("", "xn--tda.")},
        {"xn-- labels, IDN", megabyte_of(idn, "xn--tda.")},
        {"xn-- 1000-point labels", megabyte_of(idn, "xn--tda" + std::string(999, 'a') + ".")},
        {"one xn-- label", megabyte_of(idn + "xn--tda", "a")},
        {"1000-point labels", megabyte_of("", distinct + ".")},
        {"one Unicode label", megabyte_of("", u_umlaut)},
        {"one mapped label", megabyte_of("", utf8(0xFF21))},
        {"one 18-fold mapping", megabyte_of("", utf8(0xFDFA))},
        {"5-fold mapping labels", megabyte_of("", repeated(ligature, 200) + ".")},
        {"one label of marks", megabyte_of("a", falling_marks)},
        {"marks out of order", megabyte_of("", "a" + repeated(falling_marks, 499) + ".")},
        {"marks decomposing", megabyte_of("", "a" + repeated(splitting_marks, 333) + ".")},
        {"dots", megabyte_of("", ".")},
        {"dots, IDN", megabyte_of(u_umlaut, ".")},
        {"percent-encoded IDN", megabyte_of("", "%C3%BC")},
        {"percent-encoded ASCII", megabyte_of("", "%41")},
        {"IPv4 parts", megabyte_of("", "1.", "1")},
        {"IPv4 zeros", megabyte_of("0x", "0")},
        {"IPv6 pieces", megabyte_of("[", "0:", "]")},
        {"one label of joiners", megabyte_of(beh, zwnj + beh)},
        {"joiners", megabyte_of("", beh + repeated(zwnj + beh, 499) + ".")},
        {"joiners over marks", megabyte_of("", beh_fatha + repeated(zwnj + beh_fatha, 332) + ".")},
        {"right-to-left labels", megabyte_of("", utf8(0x5D0) + "1.")},
    };
}

struct HostFigures {
    double ms_per_url;      // wall-clock time, on average
    double best_ms;         // the fastest parse, the least disturbed by other work
    double cpu_ms_per_url;  // this thread's processor time, on average
    bool parsed;
};

// At least one parse, then more until the time is up.
HostFigures measure_host(const std::string& text, double seconds) {
    using Clock = std::chrono::steady_clock;
    using Milliseconds = std::chrono::duration<double, std::milli>;
    long count = 0;
    bool parsed = false;
    double best = 0;
    auto start = Clock::now();
    double cpu_start = thread_cpu_ns();
    auto deadline = start + std::chrono::duration<double>(seconds);
    for (auto now = start; count == 0 || now < deadline; ++count) {
        parsed = url::parse(text).has_value();
        auto then = Clock::now();
        double elapsed = Milliseconds(then - now).count();
        best = count == 0 ? elapsed : std::min(best, elapsed);
        now = then;
    }
    double elapsed = Milliseconds(Clock::now() - start).count();
    double cpu = (thread_cpu_ns() - cpu_start) / 1e6;
    auto per_url = [count](double total) { return total / static_cast<double>(count); };
    return {per_url(elapsed), best, per_url(cpu), parsed};
}

// Each shape's processor time per byte against the ASCII labels' (the first
// shape).
void print_hosts(double seconds) {
    std::printf("\n%-24s %9s %12s %9s %8s %10s  %s\n", "1 MiB host", "bytes", "ms per URL",
                "best ms", "CPU ms", "CPU ratio", "result");
    double reference = 0;
    for (const Shape& shape : shapes()) {
        std::string text = "http://" + shape.host + "/";
        HostFigures figures = measure_host(text, seconds);
        double per_byte = figures.cpu_ms_per_url / static_cast<double>(shape.host.size());
        if (reference == 0) {
            reference = per_byte;
        }
        std::printf("%-24s %9zu %12.1f %9.1f %8.1f %10.1f  %s\n", shape.name, shape.host.size(),
                    figures.ms_per_url, figures.best_ms, figures.cpu_ms_per_url,
                    per_byte / reference, figures.parsed ? "parsed" : "refused");
    }
}

}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 0.5;
    std::vector<Kind> kinds = mix();
    std::vector<std::string> all;
    std::printf("%-24s %12s %16s %16s\n", "kind", "ns per URL", "CPU ns per URL", "allocs per URL");
    for (const Kind& kind : kinds) {
        print(kind.name, measure(kind.urls, seconds));
        all.insert(all.end(), kind.urls.begin(), kind.urls.end());
    }
    print("whole mix", measure(all, seconds));
    print_hosts(seconds);
    return 0;
}
