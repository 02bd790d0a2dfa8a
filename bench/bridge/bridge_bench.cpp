// Prints the round trip of one granted call from a page through the bridge
// (median and 99th percentile over 10,000 calls made one after the other),
// and the time the access decision alone takes. Needs a display.
//
// The round trip is timed on the host's side: each call is sent as soon as
// the page has the answer to the one before, so the time between two calls
// reaching the host is one whole trip, page to host and back.

#include <arpa/inet.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/application_context.h"
#include "host/builder.h"
#include "host/command.h"
#include "host/policy.h"
#include "host/script_api.h"
#include "host/window.h"
#include "url/url.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int calls = 10000;
constexpr int warm_up = 500;

double percentile(std::vector<double> values, double fraction) {
    std::ranges::sort(values);
    auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

// The decision for one call, repeated; the median time of a batch, in ns.
double decision_ns(const host::Policy& policy, std::string_view name, const host::Caller& caller,
                   const host::CallingPage& page) {
    constexpr int batch = 100000;
    std::vector<double> batches;
    int granted = 0;
    for (int round = 0; round < 21; ++round) {
        auto start = Clock::now();
        for (int i = 0; i < batch; ++i) {
            granted += host::decide(policy, name, caller, &page) == host::Gate::granted ? 1 : 0;
        }
        std::chrono::duration<double, std::nano> spent = Clock::now() - start;
        batches.push_back(spent.count() / batch);
    }
    // Keeps the loop from being thrown away.
    if (granted == -1) {
        std::puts("");
    }
    return percentile(batches, 0.5);
}

void print_decisions() {
    auto context = config::application_context();
    if (!context) {
        std::fprintf(stderr, "no context: %s\n", context.error().message.c_str());
        return;
    }
    const host::Caller main{"principale", "principale", 1};
    const auto server = *url::parse("http://127.0.0.1:8123/a/b?x=1#y");
    const auto waiting = *url::parse("app://local/index.html");
    const auto other = *url::parse("http://localhost:8123/");
    // An address a page made long with history.pushState.
    const auto long_address = *url::parse("http://127.0.0.1:8123/" + std::string(2000000, 'a'));
    struct Case {
        const char* what;
        std::string_view name;
        host::CallingPage page;
    };
    const Case cases[] = {
        {"granted, server page", "plugin:window|title", {host::PageKind::remote, server}},
        {"granted, waiting page", "plugin:app|version", {host::PageKind::local, waiting}},
        {"refused, no entry", "plugin:shell|spawn", {host::PageKind::remote, server}},
        {"refused, other origin", "plugin:window|title", {host::PageKind::remote, other}},
        {"granted, 2 MB address", "plugin:window|title", {host::PageKind::remote, long_address}},
    };
    std::printf("access decision alone (median of 21 batches of 100,000; goal <= 1 us):\n");
    for (const auto& c : cases) {
        std::printf("  %-24s %-24s %7.1f ns\n", c.what, std::string{c.name}.c_str(),
                    decision_ns(context->policy, c.name, main, c.page));
    }
}

const char* bench_page = R"(<!doctype html><html><head><meta charset=utf-8><script>
(async () => {
  const invoke = window.__hote__.core.invoke;
  for (let i = 0; i < WARM_UP + CALLS + 1; i++) {
    await invoke("plugin:bench|echo", {i});
  }
  invoke("plugin:bench|done");
})();
</script></head><body></body></html>)";

// Receives the calls; the times they arrived at, in ms.
struct Arrivals {
    std::vector<Clock::time_point> times;
};

class BenchPlugin : public host::Plugin {
  public:
    explicit BenchPlugin(std::shared_ptr<Arrivals> arrivals) : arrivals_{std::move(arrivals)} {}
    std::string_view name() const override { return "bench"; }
    std::expected<void, host::Error> initialise(host::Application&) override { return {}; }
    std::optional<host::CommandFamily> commands() override {
        host::CommandFamily family{"bench"};
        family
            .add("echo",
                 [arrivals = arrivals_](host::Invocation call, host::Reply reply) {
                     arrivals->times.push_back(Clock::now());
                     std::move(reply).resolve(std::move(call.args));
                 })
            .add("done", [arrivals = arrivals_](host::Invocation, host::Reply reply) {
                print_round_trips(*arrivals);
                std::move(reply).resolve(nullptr);
                gtk_main_quit();
            });
        return family;
    }

  private:
    static void print_round_trips(const Arrivals& arrivals) {
        std::vector<double> trips;
        for (std::size_t i = warm_up + 1; i < arrivals.times.size(); ++i) {
            std::chrono::duration<double, std::milli> trip =
                arrivals.times[i] - arrivals.times[i - 1];
            trips.push_back(trip.count());
        }
        std::printf(
            "round trip of a granted call from a page (%zu calls; goal: median <= 0.5 ms):\n",
            trips.size());
        std::printf("  median %.3f ms, p99 %.3f ms, max %.3f ms\n", percentile(trips, 0.5),
                    percentile(trips, 0.99), percentile(trips, 1.0));
    }

    std::shared_ptr<Arrivals> arrivals_;
};

// Serves the page to every request on 127.0.0.1, from a thread of its own;
// gives the port.
int serve(std::string page) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    std::thread([listener, page = std::move(page)] {
        const std::string response =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
            "Content-Length: " +
            std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
        while (true) {
            int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                auto got = ::read(client, buffer, sizeof buffer);
                if (got <= 0) {
                    break;
                }
                request.append(buffer, static_cast<std::size_t>(got));
            }
            (void)::write(client, response.data(), response.size());
            ::close(client);
        }
    }).detach();
    return ntohs(address.sin_port);
}

}  // namespace

int main() {
    print_decisions();
    std::fflush(stdout);

    auto arrivals = std::make_shared<Arrivals>();
    auto context = config::application_context();
    if (!context) {
        std::fprintf(stderr, "no context: %s\n", context.error().message.c_str());
        return 1;
    }
    std::string text = bench_page;
    text.replace(text.find("WARM_UP"), 7, std::to_string(warm_up));
    text.replace(text.find("CALLS"), 5, std::to_string(calls));
    const int port = serve(std::move(text));
    if (port < 0) {
        std::perror("serving the page");
        return 1;
    }
    // The program's own policy, with the bench's family granted as the
    // program grants its host's families: to the main window's pages of the
    // loopback address.
    context->policy.catalogue.push_back(
        {"bench", {{"allow-echo", {"echo"}, {}}, {"allow-done", {"done"}, {}}}, {}});
    auto granted = host::resolve(context->policy.catalogue,
                                 {.windows = {"principale"},
                                  .webviews = {},
                                  .local_pages = true,
                                  .remote_origins = {"http://127.0.0.1:*"},
                                  .permissions = {"bench:allow-echo", "bench:allow-done"}});
    if (!granted) {
        std::fprintf(stderr, "%s\n", granted.error().message.c_str());
        return 1;
    }
    context->policy.grants.merge(*granted);
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/";
    auto app =
        host::Builder{}
            .plugin(std::make_unique<BenchPlugin>(arrivals))
            .setup([&address](host::Application& application) -> std::expected<void, host::Error> {
                // The waiting page first, then the server's, as in the program.
                auto window = host::WindowBuilder{application, "principale", "index.html"}.build();
                if (!window) {
                    return std::unexpected(window.error());
                }
                return window->navigate(*url::parse(address));
            })
            .build(std::move(*context));
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().message.c_str());
        return 1;
    }
    app->run([](const host::AppHandle&, host::RunEvent&) {});
}
