// An EGL driver for glvnd that misbehaves as glvnd loads it: it crashes
// (FAKE_EGL_CRASH) or never answers. The GL driver's probe meets it in tests.

#include <signal.h>
#include <unistd.h>

#include <cstdint>

extern "C" __attribute__((visibility("default"))) unsigned __egl_Main(std::uint32_t, const void*,
                                                                      void*, void*) {
#ifdef FAKE_EGL_CRASH
    ::raise(SIGSEGV);
#endif
    while (true) {
        ::pause();
    }
}
