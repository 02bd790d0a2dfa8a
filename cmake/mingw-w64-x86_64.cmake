# Cross-builds for 64-bit Windows with Debian's mingw-w64, and runs what it
# builds (tests, test discovery) under Wine.
#
# Only the "-posix" compilers give std::thread, std::mutex and
# std::condition_variable; with both variants installed the unsuffixed names
# point at the win32 one, so the suffixed names are called here.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_target x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_target}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_target}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_target}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The wide (W) Windows functions and types throughout.
set(CMAKE_C_FLAGS_INIT "-DUNICODE -D_UNICODE")
set(CMAKE_CXX_FLAGS_INIT "-DUNICODE -D_UNICODE")

# The compiler's own runtime (libstdc++, libgcc, winpthreads) linked in, so a
# program needs no DLL beside it, under Wine as on a user's machine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Quiet, and with no debugger popping up over a crash: a crashing test must
# simply fail.
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=,winedbg.exe=d" wine)
