// Prints the time the URL parser takes per URL, and the heap allocations it
// makes per URL, for each kind of URL of a mix and for the whole mix.
// Run a release build: url_bench [SECONDS_PER_KIND]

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
    return 0;
}
