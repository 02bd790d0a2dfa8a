#pragma once

// Giving back to the system the memory that a long call took (an image's
// pixels, read, copied and let go of within a moment), so that the process
// does not stay at its peak.

namespace host {

class Runtime;

// Once, at start: every large allocation gets a mapping of its own, unmapped
// when freed. By default the allocator raises that bound as large blocks come
// and go, and then keeps them, freed, in its heaps.
void map_large_allocations_apart();

// After a long call: the allocator's free pages go back to the system, on a
// worker of the runtime, one run at a time. Main thread only.
void give_memory_back(Runtime& runtime);

}  // namespace host
