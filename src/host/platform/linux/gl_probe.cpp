/*
 * Finds out in a child process what the GL driver says and hands the parent a GlDriver built from
 * the child's short answer. The parent makes a close-on-exec pipe and forks; the child opens an
 * EGL display, starts OpenGL ES 2, makes a context current and writes one state digit followed by
 * the renderer's name or the reason it failed. The parent reads until the pipe closes or the bound
 * passes, then reaps the child. An answer wins over the exit status; only a missing or malformed
 * answer turns into a report of the child's signal or exit status.
 */
#include "host/platform/linux/gl_probe.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

std::string egl_error() {
    // The names follow the codes' order from EGL_SUCCESS upward, so the offset from EGL_SUCCESS is
    // the index: EGL_SUCCESS + 2 gives "EGL_BAD_ACCESS". Any code outside the table is reported by
    // its number.
    constexpr std::array<std::string_view, 15> names = {
        "EGL_SUCCESS",       "EGL_NOT_INITIALIZED",     "EGL_BAD_ACCESS",
        "EGL_BAD_ALLOC",     "EGL_BAD_ATTRIBUTE",       "EGL_BAD_CONFIG",
        "EGL_BAD_CONTEXT",   "EGL_BAD_CURRENT_SURFACE", "EGL_BAD_DISPLAY",
        "EGL_BAD_MATCH",     "EGL_BAD_NATIVE_PIXMAP",   "EGL_BAD_NATIVE_WINDOW",
        "EGL_BAD_PARAMETER", "EGL_BAD_SURFACE",         "EGL_CONTEXT_LOST",
    };
    // eglGetError also resets the thread's error, so each failure is read once, right after the
    // call that failed.
    const EGLint error = eglGetError();
    if (error >= EGL_SUCCESS && error - EGL_SUCCESS < static_cast<EGLint>(names.size())) {
        return std::string{names[static_cast<std::size_t>(error - EGL_SUCCESS)]};
    }
    return "EGL error " + std::to_string(error);
}

// Whole-word search in a space-separated extension list: in "A B", the name "B" matches but "A B"
// does not. A null list counts as empty and matches nothing.
bool lists(const char* extensions, std::string_view name) {
    std::string_view rest = extensions != nullptr ? extensions : "";
    while (!rest.empty()) {
        const auto end = rest.find(' ');
        if (rest.substr(0, end) == name) {
            return true;
        }
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return false;
}

// The display the engine's web process takes: Mesa's surfaceless one, which
// needs no window system; the GL library's default display elsewhere.
EGLDisplay open_display() {
    // Client extensions are queried with no display, before any display exists.
    if (lists(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
        return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// Must be called right after the failing EGL call, before any other EGL call replaces its error.
GlDriver failing(std::string what) {
    return GlDriver{GlDriver::State::failing, std::move(what) + " (" + egl_error() + ")"};
}

GlDriver ask_driver() {
    EGLDisplay display = open_display();
    if (display == EGL_NO_DISPLAY) {
        // No display at all is "absent"; a display that exists but fails at a later step is
        // "failing".
        return GlDriver{GlDriver::State::absent, "no EGL display (" + egl_error() + ")"};
    }
    if (eglInitialize(display, nullptr, nullptr) == EGL_FALSE) {
        return failing("the EGL display does not start");
    }
    if (eglBindAPI(EGL_OPENGL_ES_API) == EGL_FALSE) {
        return failing("no OpenGL ES");
    }
    // Asks for OpenGL ES 2.0; the list ends with EGL_NONE.
    const std::array<EGLint, 3> attributes = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_NONE};
    // Without a config, and at the next step without a surface: nothing is drawn, and the context
    // only has to be current for glGetString to answer.
    EGLContext context =
        eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes.data());
    if (context == EGL_NO_CONTEXT) {
        return failing("no OpenGL ES context");
    }
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_FALSE) {
        return failing("the OpenGL ES context cannot be made current");
    }
    // Through EGL, so that the program needs the GL library only here.
    using GetString = const GLubyte* (*)(GLenum);
    auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
    const GLubyte* renderer = get_string != nullptr ? get_string(GL_RENDERER) : nullptr;
    // An empty renderer name is treated like a missing one.
    if (renderer == nullptr || *renderer == '\0') {
        return failing("the OpenGL ES context names no renderer");
    }
    return GlDriver{GlDriver::State::found, reinterpret_cast<const char*>(renderer)};
}

// The child: the state as one digit, then the detail.
[[noreturn]] void answer(int pipe_end) {
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ::dup2(nothing, STDOUT_FILENO);
    ::dup2(nothing, STDERR_FILENO);
    const auto driver = ask_driver();
    // One digit per state, then the detail: state 1 with detail "X" is sent as "1X".
    const std::string message =
        static_cast<char>('0' + static_cast<int>(driver.state)) + driver.detail;
    std::string_view rest = message;
    // Writes can be partial or interrupted. Any other error stops the loop, so the parent may get
    // a short answer or none.
    while (!rest.empty()) {
        const auto written = ::write(pipe_end, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    ::_exit(0);
}

// All the child wrote before it ended; nothing when the bound passed first.
std::optional<std::string> read_answer(int pipe_end, Clock::time_point deadline) {
    std::string answer;
    char buffer[1024];
    while (true) {
        // Rounded up, so a remainder under a millisecond still waits instead of timing out.
        // Recomputed on every round, so interruptions and partial reads never stretch the bound.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd waiting{pipe_end, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready == 0) {
            return std::nullopt;
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A poll error other than an interruption ends the read with whatever has arrived.
            return answer;
        }
        const auto got = ::read(pipe_end, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of file means every write end is closed: the child has exited or died.
        if (got <= 0) {
            return answer;
        }
        answer.append(buffer, static_cast<std::size_t>(got));
    }
}

// Any waitpid failure other than EINTR leaves the status at 0, which reads as a normal exit.
int reap(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
    return status;
}

GlDriver decode(const std::string& answer, int status) {
    const int state = answer.empty() ? -1 : answer[0] - '0';
    // A first byte outside the state digits falls through to the child's wait status.
    if (state >= 0 && state <= static_cast<int>(GlDriver::State::failing)) {
        return GlDriver{static_cast<GlDriver::State>(state), answer.substr(1)};
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // On Linux, signal 11 gives "the driver's probe ended by signal 11 (Segmentation fault)".
        const char* name = ::sigdescr_np(signal);
        return GlDriver{GlDriver::State::failing, "the driver's probe ended by signal " +
                                                      std::to_string(signal) + " (" +
                                                      (name != nullptr ? name : "unknown") + ")"};
    }
    return GlDriver{GlDriver::State::failing, "the driver's probe ended with status " +
                                                  std::to_string(WEXITSTATUS(status)) +
                                                  " before it answered"};
}

// Reads errno, so it must be built before any call that could change errno.
Error cannot_probe(std::string_view what) {
    return Error{"cannot probe the GL driver: " + std::string{what} + ": " +
                 std::generic_category().message(errno)};
}

}  // namespace

std::expected<GlDriver, Error> probe_gl_driver() {
    int ends[2];
    // Close-on-exec, so neither end leaks into programs the process starts later.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return std::unexpected(cannot_probe("pipe"));
    }
    const pid_t child = ::fork();
    if (child == -1) {
        // Built before the closes, which could overwrite errno.
        auto error = cannot_probe("fork");
        ::close(ends[0]);
        ::close(ends[1]);
        return std::unexpected(std::move(error));
    }
    if (child == 0) {
        ::close(ends[0]);
        // answer never returns: the child exits there.
        answer(ends[1]);
    }
    ::close(ends[1]);
    // The parent has just closed its copy of the write end, so the read sees end of file once the
    // child's copy closes.
    auto answered = read_answer(ends[0], Clock::now() + gl_probe_bound);
    ::close(ends[0]);
    if (!answered) {
        ::kill(child, SIGKILL);
        reap(child);
        return std::unexpected(Error{"the GL driver did not answer within " +
                                     std::to_string(gl_probe_bound.count()) + " s"});
    }
    // Reaped only after the read, since a child that blocks on a full pipe could otherwise never
    // exit.
    return decode(*answered, reap(child));
}

}  // namespace host
