#include "host/detail/main_thread_check.h"

#include <unistd.h>

namespace host {

// The process's first thread has the process's own id.
bool on_main_thread() {
    return ::gettid() == ::getpid();
}

}  // namespace host
