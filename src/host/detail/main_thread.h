#pragma once

// Internal to the host: carrying work over to the main thread, from any
// thread. Each platform provides it.

#include <functional>

namespace host {

// Queues the work on the main loop; it runs there, later, at default priority.
// Unlike g_main_context_invoke, never runs it on the calling thread, even when
// no thread is iterating the loop at that moment.
void post_to_main(std::move_only_function<void()> work);

}  // namespace host
