/*
 * Keeps the families of operations by name and carries one call from the bridge to its handler.
 * dispatch runs the whole decision under the reply's guard; decide_and_carry_out asks the policy's
 * gate, then splits a granted name into family and operation, looks up each, and hands the handler
 * an invocation and the reply. Every refusal answers the reply with a text and returns.
 */
#include "host/detail/commands.h"

#include <utility>

#include "host/app.h"
#include "host/detail/core.h"
#include "host/detail/main_thread_check.h"
#include "host/detail/window_state.h"

namespace host {

std::expected<void, Error> CommandRegistry::add(CommandFamily family) {
    auto name = family.name();
    // The name is read before the family is moved into the map; on a duplicate name the family
    // registered first stays and the new one is dropped.
    auto [slot, inserted] = families_.try_emplace(std::move(name), std::move(family));
    if (!inserted) {
        return std::unexpected(
            Error{"two families of operations are named \"" + slot->first + "\""});
    }
    return {};
}

const CommandFamily* CommandRegistry::find(std::string_view name) const {
    auto found = families_.find(name);
    return found == families_.end() ? nullptr : &found->second;
}

void CommandRegistry::page_gone(const Caller& page) const {
    assert_main_thread();
    // Families are told in the map's name order; a family without a page_gone hook is skipped.
    for (const auto& [name, family] : families_) {
        if (family.page_gone_hook()) {
            family.page_gone_hook()(page);
        }
    }
}

namespace {

void decide_and_carry_out(const std::shared_ptr<AppCore>& core,
                          const std::shared_ptr<WindowState>& window, Call call,
                          const std::shared_ptr<ReplyState>& reply) {
    // Answers the reply with an error text; each use is followed by a return, so a call is
    // answered by at most one path here.
    auto refuse = [&](std::string text) { reply->answer(std::unexpected(std::move(text))); };
    switch (decide(core->context.policy, call.name, call.caller, call.page)) {
        case Gate::channel_fetch:
            // Only the page's own values, and none for a caller that is not the page.
            reply->answer(call.page != nullptr ? window->channel.take(call.caller.page)
                                               : nlohmann::json::array());
            return;
        case Gate::not_a_plugin:
            refuse("Command " + std::string{call.name} + " not found");
            return;
        case Gate::refused:
            refuse("Command " + std::string{call.name} + " not allowed by ACL");
            return;
        case Gate::granted:
            break;
    }
    // Granted names have the form "plugin:" + family + "|" + operation.
    auto rest = call.name.substr(std::string_view{"plugin:"}.size());
    auto bar = rest.find('|');
    auto family_name = rest.substr(0, bar);
    auto operation = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
    const CommandFamily* family = core->commands.find(family_name);
    if (family == nullptr) {
        refuse("plugin " + std::string{family_name} + " not found");
        return;
    }
    const CommandHandler* handler = family->find(operation);
    if (handler == nullptr) {
        refuse("Command " + std::string{operation} + " not found");
        return;
    }
    // The caller and arguments are moved out of the call; the handler gets the reply and may
    // answer it later.
    Invocation invocation{AppHandle{core}, std::move(call.caller), std::move(call.args),
                          Webview{window}};
    (*handler)(std::move(invocation), Reply{reply});
}

}  // namespace

void dispatch(const std::shared_ptr<AppCore>& core, const std::shared_ptr<WindowState>& window,
              Call call, const std::shared_ptr<ReplyState>& reply) {
    assert_main_thread();
    // Nothing a call throws, in the decision or in its handler, ends the
    // program: the call is refused with the reason.
    Reply{reply}.guard(
        [&] { decide_and_carry_out(core, window, std::move(call), reply); });
}

}  // namespace host
