// Times programs from exec to the first frame of the waiting page, and reads
// each one's resident memory about 2 s later.
//
//   startup_bench RUNS NAME=PROGRAM...
//
// The screen's centre column is read every 2 ms with XGetImage (41 pixels
// high, across the page's bar). Two moments are timed: when the centre pixel
// first has the page's background colour, and when the page's first frame
// shows, known by the bar's colours in that column. A window that starts in
// the page's colour reaches the first before the page paints; a bare engine
// reaches both at once. Every colour the centre pixel takes before the page is
// printed too: a light frame before the page would show there. Each program
// runs once to warm up, then RUNS times, the programs taking turns; the
// medians are printed side by side.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr unsigned long page_background = 0x0f172a;
constexpr unsigned long bar_track = 0x1e293b;
constexpr unsigned long bar_segment = 0x38bdf8;
constexpr int column_reach = 20;  // pixels above and below the centre
constexpr auto paint_bound = 20s;
constexpr auto poll_period = 2ms;
constexpr auto settle_before_rss = 2s;

struct Program {
    std::string name;
    std::string path;
};

struct Seen {
    double at_ms;
    unsigned long colour;
};

struct Sample {
    std::optional<double> background_ms;  // the centre pixel in the page's background colour
    std::optional<double> page_ms;        // the page's first frame
    long rss_kb = 0;
    std::vector<Seen> colours;
    std::string ending;
};

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Column {
    unsigned long centre = 0;
    bool bar = false;  // the page's bar shows in the column
};

Column centre_column(Display* display) {
    Window root = DefaultRootWindow(display);
    int x = DisplayWidth(display, DefaultScreen(display)) / 2;
    int y = DisplayHeight(display, DefaultScreen(display)) / 2;
    XImage* image =
        XGetImage(display, root, x, y - column_reach, 1, 2 * column_reach + 1, AllPlanes, ZPixmap);
    Column column;
    column.centre = XGetPixel(image, 0, column_reach) & 0xffffff;
    for (int row = 0; row <= 2 * column_reach; ++row) {
        auto pixel = XGetPixel(image, 0, row) & 0xffffff;
        column.bar = column.bar || pixel == bar_track || pixel == bar_segment;
    }
    XDestroyImage(image);
    return column;
}

long resident_kb(pid_t pid) {
    std::ifstream status{"/proc/" + std::to_string(pid) + "/status"};
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

std::optional<pid_t> window_pid(Display* display, Window window) {
    Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<pid_t> pid;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && count == 1 && format == 32) {
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return pid;
}

// What the window manager sends when the user clicks a window's close button,
// to every mapped top-level window of the process.
void close_windows_of(Display* display, pid_t pid) {
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, root, &root, &parent, &children, &count);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (window_pid(display, children[i]) != pid ||
            !XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = children[i];
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(delete_window);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, children[i], False, NoEventMask, &event);
    }
    if (children != nullptr) {
        XFree(children);
    }
    XFlush(display);
}

std::string end_program(Display* display, pid_t pid) {
    close_windows_of(display, pid);
    auto start = Clock::now();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() - start > 10s) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return "did not end within 10 s of closing; killed";
        }
        std::this_thread::sleep_for(10ms);
    }
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    return "killed by signal " + std::to_string(WTERMSIG(status));
}

Sample run_once(Display* display, const Program& program) {
    Sample sample;
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execl(program.path.c_str(), program.path.c_str(), nullptr);
        _exit(127);
    }
    std::optional<unsigned long> last;
    while (ms_since(start) < std::chrono::duration<double, std::milli>(paint_bound).count()) {
        auto column = centre_column(display);
        auto at = ms_since(start);
        if (column.centre != last) {
            sample.colours.push_back({at, column.centre});
            last = column.centre;
        }
        if (column.centre == page_background && !sample.background_ms) {
            sample.background_ms = at;
        }
        if (column.bar) {
            sample.page_ms = at;
            break;
        }
        std::this_thread::sleep_for(poll_period);
    }
    std::this_thread::sleep_for(settle_before_rss);
    sample.rss_kb = resident_kb(pid);
    sample.ending = end_program(display, pid);
    // Lets the engine's helper processes of this run go before the next starts.
    std::this_thread::sleep_for(1s);
    return sample;
}

void print_sample(const std::string& label, const Program& program, const Sample& sample) {
    std::printf("%-8s %-10s ", label.c_str(), program.name.c_str());
    for (const auto& moment : {sample.background_ms, sample.page_ms}) {
        if (moment) {
            std::printf("%9.1f ms", *moment);
        } else {
            std::printf("%12s", "never");
        }
    }
    std::printf("  %8.1f MB  %s  colours:", static_cast<double>(sample.rss_kb) / 1024.0,
                sample.ending.c_str());
    for (const auto& seen : sample.colours) {
        std::printf(" #%06lx@%.0f", seen.colour, seen.at_ms);
    }
    std::printf("\n");
    std::fflush(stdout);
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::ranges::sort(values);
    auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS NAME=PROGRAM...\n", argv[0]);
        return 2;
    }
    int runs = std::stoi(argv[1]);
    std::vector<Program> programs;
    for (int i = 2; i < argc; ++i) {
        std::string spec = argv[i];
        auto equals = spec.find('=');
        programs.push_back({spec.substr(0, equals), spec.substr(equals + 1)});
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }

    for (const auto& program : programs) {
        print_sample("warm-up", program, run_once(display, program));
    }
    std::printf("%-8s %-10s %12s%12s  %11s  %s\n", "", "program", "background", "page", "resident",
                "ending, then the centre pixel's colours (at ms)");
    std::vector<std::vector<double>> background(programs.size());
    std::vector<std::vector<double>> paint(programs.size());
    std::vector<std::vector<double>> rss(programs.size());
    for (int run = 0; run < runs; ++run) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            // The programs take turns at going first.
            auto index = (k + static_cast<std::size_t>(run)) % programs.size();
            auto sample = run_once(display, programs[index]);
            print_sample("run " + std::to_string(run + 1), programs[index], sample);
            if (sample.background_ms) {
                background[index].push_back(*sample.background_ms);
            }
            if (sample.page_ms) {
                paint[index].push_back(*sample.page_ms);
            }
            rss[index].push_back(static_cast<double>(sample.rss_kb) / 1024.0);
        }
    }

    std::printf(
        "\nmedians over %d runs, from exec: the centre in the page's background colour, "
        "the page's first frame; VmRSS of the program's own process %.0f s later\n",
        runs, std::chrono::duration<double>(settle_before_rss).count());
    for (std::size_t i = 0; i < programs.size(); ++i) {
        std::printf("  %-10s %8.1f ms %8.1f ms  %8.1f MB  (%zu of %d runs painted)\n",
                    programs[i].name.c_str(), median(background[i]), median(paint[i]),
                    median(rss[i]), paint[i].size(), runs);
    }
    if (programs.size() == 2) {
        auto time_ratio = median(paint[0]) / median(paint[1]) - 1;
        auto rss_delta = median(rss[0]) - median(rss[1]);
        std::printf(
            "  %s against %s: %+.1f %% time to the page (goal: at most +10 %%), %+.1f MB "
            "resident "
            "(goal: at most +5 MB)\n",
            programs[0].name.c_str(), programs[1].name.c_str(), time_ratio * 100, rss_delta);
    }
    XCloseDisplay(display);
}
