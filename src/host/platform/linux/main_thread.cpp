/*
 * Runs work once on the default GLib main context, from any thread, at default priority; the
 * source owns the work and deletes it when the source is removed.
 */
#include "host/detail/main_thread.h"

#include <glib.h>

namespace host {

void post_to_main(std::move_only_function<void()> work) {
    using Work = std::move_only_function<void()>;
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) {
            (*static_cast<Work*>(data))();
            return G_SOURCE_REMOVE;
        },
        new Work{std::move(work)}, [](gpointer data) { delete static_cast<Work*>(data); });
    g_source_attach(source, nullptr);
    // Attaching gave the context its own reference, so the source lives until it runs.
    g_source_unref(source);
}

}  // namespace host
