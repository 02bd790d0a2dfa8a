// The webview family: where each page view lies and how large it is, and the
// engine's inspector. Every window holds one page view under its own label.

#include "host/detail/core.h"
#include "host/families/json_forms.h"
#include "host/families/makers.h"
#include "host/families/native.h"

namespace host::families {

namespace {

// Webviews are looked up among the windows, since each window holds one under its label. An absent
// or null label means the caller's own webview, and a window without a native part counts as no
// webview.
Result<std::shared_ptr<WindowState>> target_webview(const Invocation& call) {
    auto label = optional_string_arg(call.args, "label");
    if (!label) {
        return std::unexpected(label.error());
    }
    const auto& name = label->value_or(call.caller.webview);
    auto window = core_of(call.app)->windows.find(name);
    if (!window || !window->native) {
        return std::unexpected("there is no webview labelled \"" + name + "\"");
    }
    return window;
}

// Builds a command that finds the target webview and answers with what answer makes of its facts.
CommandHandler webview_query(Json (*answer)(const WebviewFacts&)) {
    return immediate([answer](const Invocation& call) -> Result<Json> {
        auto webview = target_webview(call);
        if (!webview) {
            return std::unexpected(webview.error());
        }
        return answer(webview_facts(**webview));
    });
}

}  // namespace

CommandFamily webview_family() {
    CommandFamily family{"webview"};
    family.add(
        "get_all_webviews", immediate([](const Invocation& call) -> Result<Json> {
            auto webviews = Json::array();
            for (const auto& window : core_of(call.app)->windows.all()) {
                // label and windowLabel hold the same value because a window's only webview shares
                // its label.
                webviews.push_back({{"label", window->label}, {"windowLabel", window->label}});
            }
            return webviews;
        }));
    family.add("webview_position",
               webview_query([](const WebviewFacts& view) { return to_json(view.position); }));
    family.add("webview_size",
               webview_query([](const WebviewFacts& view) { return to_json(view.size); }));
    // Answers whether the inspector is open afterwards.
    family.add("internal_toggle_devtools", immediate([](const Invocation& call) -> Result<Json> {
                   auto webview = target_webview(call);
                   if (!webview) {
                       return std::unexpected(webview.error());
                   }
                   // The toggle's outcome becomes true exactly when the inspector ended up open.
                   return toggle_devtools(**webview) == Devtools::Opened;
               }));
    return family;
}

}  // namespace host::families
