#include "host/platform/linux/memory.h"

#include <malloc.h>

#include <atomic>

#include "host/detail/main_thread_check.h"
#include "host/runtime.h"

namespace host {

namespace {

// Far above what ordinary calls allocate at once, far below a long call's text.
constexpr int own_mapping_from = 512 * 1024;

// A run queued and not started yet covers the calls that end meanwhile.
std::atomic<bool> trim_queued = false;

}  // namespace

void map_large_allocations_apart() {
    mallopt(M_MMAP_THRESHOLD, own_mapping_from);
}

void give_memory_back(Runtime& runtime) {
    assert_main_thread();
    if (!trim_queued.exchange(true)) {
        runtime.spawn(
            [] {
                trim_queued = false;
                malloc_trim(0);
            },
            TaskLength::brief);
    }
}

}  // namespace host
