// Keeps Wine's desktop open while the tests run. Wine closes the desktop a
// second after the last program that used it has gone, and the next program
// that needs it (any GUI program, a console's host, the shell's open) starts
// it again; started so, the desktop process holds that program's standard
// handles, and so a test's output or a child's pipes, for many seconds.
// scripts/windows.sh starts this before the tests and ends it after them.

#include <windows.h>

int main() {
    ::GetDesktopWindow();
    // An hour at most, should nothing end it.
    ::Sleep(60 * 60 * 1000);
    return 0;
}
