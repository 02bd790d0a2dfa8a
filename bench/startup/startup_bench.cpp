// Times programs from exec to what a person sees of the waiting page, and
// reads what they cost once it shows.
//
//   startup_bench RUNS NAME=COMMAND...
//
// COMMAND is a program and its arguments, separated by spaces; "{profile}"
// in an argument becomes a new empty folder for each run, removed after it.
//
// The screen is read every 2 ms with XGetImage: the centre column (across the
// page's bar) and one pixel inside a letter of the word "TAVRO". Three moments
// are timed from exec: (a) the centre pixel in the page's colour, which a
// window that starts in that colour reaches before the page paints; (b) the
// page's first frame, known by the bar's colours in the column; (c) the page's
// text, when the glyph pixel has the text's exact colour. Each program runs
// once to warm up, which also finds its glyph pixel, then RUNS times, the
// programs taking turns. Two seconds after the text shows, the memory of the
// program's own process and of its whole process tree is read, with the
// processor time the tree took in those two seconds (the page's animation).
// Every colour the centre pixel takes before the page is printed too: a light
// frame before the page would show there.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "processes.h"
#include "screen.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using bench::Point;

constexpr auto paint_bound = 20s;
constexpr auto poll_period = 2ms;
constexpr auto settle = 2s;
constexpr auto glyph_settle = 500ms;

struct Program {
    std::string name;
    std::vector<std::string> command;
    std::optional<Point> glyph;  // found on the warm-up run
};

struct Seen {
    double at_ms;
    unsigned long colour;
};

struct Sample {
    std::optional<double> window_ms;  // the centre in the page's colour
    std::optional<double> frame_ms;   // the page's first frame
    std::optional<double> text_ms;    // the page's text
    bench::Memory memory;
    double cpu_percent = 0;  // of one core, while the page waits
    std::vector<Seen> colours;
    std::string ending;
};

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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

// The processes a program leaves behind are this process's children too (it
// reaps orphans): they are ended, so that none of them weighs on the next run.
void end_leftovers() {
    for (auto pid : bench::process_tree(getpid())) {
        if (pid != getpid()) {
            kill(pid, SIGKILL);
        }
    }
    auto start = Clock::now();
    while (Clock::now() - start < 10s) {
        pid_t reaped = waitpid(-1, nullptr, WNOHANG);
        if (reaped < 0) {
            return;  // no child left
        }
        if (reaped == 0) {
            std::this_thread::sleep_for(10ms);
        }
    }
}

std::string end_program(Display* display, pid_t pid) {
    close_windows_of(display, pid);
    auto start = Clock::now();
    int status = 0;
    std::string ending;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() - start > 10s) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ending = "did not end within 10 s of closing; killed";
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    if (ending.empty()) {
        ending = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                   : "killed by signal " + std::to_string(WTERMSIG(status));
    }
    end_leftovers();
    return ending;
}

pid_t start(const Program& program, const std::string& profile) {
    std::vector<std::string> words;
    for (auto word : program.command) {
        if (auto at = word.find("{profile}"); at != std::string::npos) {
            word.replace(at, 9, profile);
        }
        words.push_back(word);
    }
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Whether the process is still running, leaving it to be reaped later if not.
bool running(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// Watches the screen until the page's colour, its first frame and its text
// (when its glyph pixel is known) have all shown, the program ends, or the
// bound passes.
void watch(Display* display, const Program& program, pid_t pid, Clock::time_point started,
           Sample& sample) {
    std::optional<unsigned long> last;
    while (Clock::now() - started < paint_bound && running(pid)) {
        auto seen = bench::look(display, program.glyph);
        auto at = ms_since(started);
        if (seen.centre != last) {
            sample.colours.push_back({at, seen.centre});
            last = seen.centre;
        }
        if (seen.centre == bench::page_background && !sample.window_ms) {
            sample.window_ms = at;
        }
        if (seen.bar && !sample.frame_ms) {
            sample.frame_ms = at;
        }
        if (seen.text && !sample.text_ms) {
            sample.text_ms = at;
        }
        // A frame may land between two reads of one look: every moment is
        // waited for, so that none is left unseen.
        if (sample.window_ms && sample.frame_ms && (sample.text_ms || !program.glyph)) {
            return;
        }
        std::this_thread::sleep_for(poll_period);
    }
}

Sample run_once(Display* display, Program& program) {
    Sample sample;
    auto profile = std::filesystem::temp_directory_path() / "startup-profile-XXXXXX";
    std::string profile_name = profile.string();
    if (mkdtemp(profile_name.data()) == nullptr) {
        sample.ending = "no profile folder";
        return sample;
    }
    auto started = Clock::now();
    pid_t pid = start(program, profile_name);
    watch(display, program, pid, started, sample);
    if (!program.glyph && sample.frame_ms) {
        std::this_thread::sleep_for(glyph_settle);
        program.glyph = bench::find_glyph_pixel(display);
    }
    auto before = bench::cpu_ms(pid);
    auto settle_start = Clock::now();
    std::this_thread::sleep_for(settle);
    auto after = bench::cpu_ms(pid);
    sample.cpu_percent = bench::cpu_ms_between(before, after) / ms_since(settle_start) * 100;
    sample.memory = bench::memory_of(pid);
    sample.ending = end_program(display, pid);
    std::filesystem::remove_all(profile_name);
    return sample;
}

void print_moment(std::optional<double> moment) {
    if (moment) {
        std::printf("%8.1f", *moment);
    } else {
        std::printf("%8s", "never");
    }
}

void print_sample(const std::string& label, const Program& program, const Sample& sample) {
    std::printf("%-8s %-20s", label.c_str(), program.name.c_str());
    print_moment(sample.window_ms);
    print_moment(sample.frame_ms);
    print_moment(sample.text_ms);
    std::printf("  %6.1f %6.1f %6.1f (%2d) %5.1f  %s; colours:", sample.memory.own_rss_mb,
                sample.memory.tree_rss_mb, sample.memory.tree_pss_mb, sample.memory.processes,
                sample.cpu_percent, sample.ending.c_str());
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

// One figure of a program over its runs, absent where a run missed it.
std::vector<double> figures(const std::vector<Sample>& samples,
                            std::optional<double> (*figure)(const Sample&)) {
    std::vector<double> values;
    for (const auto& sample : samples) {
        if (auto value = figure(sample)) {
            values.push_back(*value);
        }
    }
    return values;
}

std::optional<double> window_of(const Sample& s) {
    return s.window_ms;
}
std::optional<double> frame_of(const Sample& s) {
    return s.frame_ms;
}
std::optional<double> text_of(const Sample& s) {
    return s.text_ms;
}
std::optional<double> own_of(const Sample& s) {
    return s.memory.own_rss_mb;
}
std::optional<double> rss_of(const Sample& s) {
    return s.memory.tree_rss_mb;
}
std::optional<double> pss_of(const Sample& s) {
    return s.memory.tree_pss_mb;
}
std::optional<double> cpu_of(const Sample& s) {
    return s.cpu_percent;
}

// The median of run-by-run ratios: run i of one program against run i of the
// other, which ran beside it.
double median_of_pairs(const std::vector<Sample>& a, const std::vector<Sample>& b,
                       std::optional<double> (*figure)(const Sample&)) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        auto x = figure(a[i]);
        auto y = figure(b[i]);
        if (x && y && *y > 0) {
            ratios.push_back(*x / *y);
        }
    }
    return median(ratios);
}

void print_summary(const std::vector<Program>& programs,
                   const std::vector<std::vector<Sample>>& samples, int runs) {
    std::printf(
        "\nmedians over %d runs\n"
        "  from exec (ms): the window in the page's colour, the page's first frame, its text\n"
        "  %.0f s after the text: resident memory (MB) of the program's own process, RSS and "
        "PSS summed over its process tree; processor time of the tree (%% of one core)\n",
        runs, std::chrono::duration<double>(settle).count());
    std::printf("  %-20s %8s %8s %8s  %8s %8s %8s %6s\n", "", "window", "frame", "text", "own",
                "tree RSS", "tree PSS", "CPU");
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const auto& s = samples[i];
        std::printf("  %-20s %8.1f %8.1f %8.1f  %8.1f %8.1f %8.1f %5.1f%%  (text in %zu of %d)\n",
                    programs[i].name.c_str(), median(figures(s, window_of)),
                    median(figures(s, frame_of)), median(figures(s, text_of)),
                    median(figures(s, own_of)), median(figures(s, rss_of)),
                    median(figures(s, pss_of)), median(figures(s, cpu_of)),
                    figures(s, text_of).size(), runs);
    }
    std::printf(
        "\nthe first program against each other one: time to the text as the ratio of the "
        "medians and the median of per-run ratios; tree PSS as the ratio of the medians; own "
        "process's resident memory as a difference\n");
    const auto& first = samples[0];
    for (std::size_t i = 1; i < programs.size(); ++i) {
        const auto& other = samples[i];
        const auto& name = programs[i].name;
        auto text_ratio = median(figures(first, text_of)) / median(figures(other, text_of));
        auto pss_ratio = median(figures(first, pss_of)) / median(figures(other, pss_of));
        auto own_delta = median(figures(first, own_of)) - median(figures(other, own_of));
        std::printf("  %s / %-20s text %.2f, per run %.2f%s; tree PSS %.2f%s; own %+.1f MB%s\n",
                    programs[0].name.c_str(), name.c_str(), text_ratio,
                    median_of_pairs(first, other, text_of),
                    name == "chromium" ? " (goal <= 0.75)"
                    : name == "bare"   ? " (goal <= 1.10)"
                                       : "",
                    pss_ratio, name == "chromium" ? " (goal <= 0.60)" : "", own_delta,
                    name == "bare" ? " (goal <= +5 MB)" : "");
    }
}

std::optional<Program> parse_program(const std::string& argument) {
    auto equals = argument.find('=');
    if (equals == std::string::npos || equals == 0) {
        return std::nullopt;
    }
    Program program{argument.substr(0, equals), {}, std::nullopt};
    std::istringstream words{argument.substr(equals + 1)};
    for (std::string word; words >> word;) {
        program.command.push_back(word);
    }
    if (program.command.empty()) {
        return std::nullopt;
    }
    return program;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS NAME=COMMAND...\n", argv[0]);
        return 2;
    }
    int runs = std::stoi(argv[1]);
    std::vector<Program> programs;
    for (int i = 2; i < argc; ++i) {
        auto program = parse_program(argv[i]);
        if (!program) {
            std::fprintf(stderr, "not NAME=COMMAND: %s\n", argv[i]);
            return 2;
        }
        programs.push_back(std::move(*program));
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    // The programs' helper processes outlive them at times: as their reaper,
    // this process can see them and end them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    std::printf("%-8s %-20s%8s%8s%8s  %6s %6s %6s %4s %5s  %s\n", "", "program", "window", "frame",
                "text", "own", "RSS", "PSS", "", "CPU%",
                "ending, then the centre pixel's colours (at ms)");
    for (auto& program : programs) {
        print_sample("warm-up", program, run_once(display, program));
        if (program.glyph) {
            std::printf("         %s: the glyph pixel is at %d,%d\n", program.name.c_str(),
                        program.glyph->x, program.glyph->y);
        } else {
            std::printf("         %s: the word never showed; its text is not timed\n",
                        program.name.c_str());
        }
    }
    std::vector<std::vector<Sample>> samples(programs.size());
    for (int run = 0; run < runs; ++run) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            // The programs take turns at going first.
            auto index = (k + static_cast<std::size_t>(run)) % programs.size();
            auto sample = run_once(display, programs[index]);
            print_sample("run " + std::to_string(run + 1), programs[index], sample);
            samples[index].push_back(std::move(sample));
        }
    }
    print_summary(programs, samples, runs);
    XCloseDisplay(display);
}
