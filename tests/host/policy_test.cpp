// The policy on a small catalogue of its own: how a capability resolves into
// the grant table, and how each call is decided from it.

#include "host/policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "url/url.h"

namespace {

// Four families, each given as its name, its permissions (name, commands allowed, commands denied)
// and its default set. "core" has no permissions of its own, and its default names the defaults of
// core:window and core:app. So "core:default" expands to allow-title and allow-version.
host::PermissionCatalogue catalogue() {
    return {
        {"core", {}, {"core:window:default", "core:app:default"}},
        {"core:window",
         {{"allow-title", {"title"}, {}},
          {"deny-title", {}, {"title"}},
          {"allow-set-title", {"set_title"}, {}},
          {"deny-set-title", {}, {"set_title"}}},
         {"allow-title"}},
        {"core:app",
         {{"allow-version", {"version"}, {}}, {"deny-version", {}, {"version"}}},
         {"allow-version"}},
        {"shell", {{"allow-open", {"open"}, {}}, {"deny-open", {}, {"open"}}}, {"allow-open"}},
    };
}

host::Capability capability(std::vector<std::string> permissions) {
    return {.windows = {"principale"},
            .webviews = {},
            .local_pages = true,
            .remote_origins = {"http://127.0.0.1:*"},
            .permissions = std::move(permissions)};
}

// The table's command names in its own iteration order, which the expected lists below give
// alphabetically.
std::vector<std::string> names(const host::GrantTable& table) {
    std::vector<std::string> found;
    for (const auto& [name, entries] : table) {
        found.push_back(name);
    }
    return found;
}

// core:default resolves to exactly two commands, each named "plugin:", then the family without
// "core:", then "|" and the command. Each command has two entries, local first and remote second,
// and both carry the window pattern and no webview pattern.
TEST(Resolve, SetsOfSetsGiveTheirOperationsEachWithALocalThenARemoteEntry) {
    auto table = host::resolve(catalogue(), capability({"core:default"}));
    ASSERT_TRUE(table) << table.error().message;
    EXPECT_EQ(names(*table),
              (std::vector<std::string>{"plugin:app|version", "plugin:window|title"}));
    for (const auto& [name, entries] : *table) {
        ASSERT_EQ(entries.size(), 2U) << name;
        EXPECT_FALSE(entries[0].remote) << name;
        EXPECT_TRUE(entries[1].remote) << name;
        for (const auto& entry : entries) {
            ASSERT_EQ(entry.windows.size(), 1U);
            EXPECT_EQ(entry.windows[0].text(), "principale");
            EXPECT_TRUE(entry.webviews.empty());
        }
    }
}

// deny-title removes title even though allow-title grants it. set_title, and shell's open from
// shell:default, remain.
TEST(Resolve, ADenialWinsOverAnAllowance) {
    auto table =
        host::resolve(catalogue(), capability({"core:window:allow-title", "core:window:deny-title",
                                               "core:window:allow-set-title", "shell:default"}));
    ASSERT_TRUE(table) << table.error().message;
    EXPECT_EQ(names(*table),
              (std::vector<std::string>{"plugin:shell|open", "plugin:window|set_title"}));
}

// The errors come from an unknown permission in a known family, an unknown family, a name with no
// family, a bad label pattern, a remote origin with a regular-expression group, and one with no
// scheme. The messages are compared exactly.
TEST(Resolve, NamesAndPatternsItCannotUseAreErrors) {
    struct Case {
        host::Capability capability;
        std::string error;
    };
    // Starts from the valid core:default capability and changes one window pattern, so only that
    // pattern can fail.
    auto with_window = [](std::string pattern) {
        auto made = capability({"core:default"});
        made.windows = {std::move(pattern)};
        return made;
    };
    // Starts from the valid capability and changes one remote origin, so only that origin can
    // fail.
    auto with_origin = [](std::string pattern) {
        auto made = capability({"core:default"});
        made.remote_origins = {std::move(pattern)};
        return made;
    };
    const Case cases[] = {
        {capability({"core:window:allow-everything"}),
         "the permission \"core:window:allow-everything\" is not in the catalogue"},
        {capability({"core:dialog:default"}),
         "the permission \"core:dialog:default\" names a family the catalogue does not define"},
        {capability({"default"}), "the permission \"default\" does not name its family"},
        {with_window("princip[ale"),
         "the label pattern \"princip[ale\" opens a set with '[' that it never closes"},
        {with_origin("http://127.0.0.1:(\\d+)"),
         "the remote origin \"http://127.0.0.1:(\\d+)\" is not a URL pattern this program can "
         "use: the port pattern \"(\\d+)\": the group \"(\\d+)\" holds a regular expression, "
         "which this pattern compiler does not support"},
        {with_origin("//127.0.0.1"),
         "the remote origin \"//127.0.0.1\" is not a URL pattern this program can use: the "
         "pattern names no scheme, and there is no base URL to take one from"},
    };
    for (const auto& c : cases) {
        auto table = host::resolve(catalogue(), c.capability);
        ASSERT_FALSE(table) << c.error;
        EXPECT_EQ(table.error().message, c.error);
    }
}

// The path, search and hash of a remote origin that leaves them out, or
// gives them empty (or "/" for the path), match anything.
TEST(RemoteOrigin, AnEmptyPathSearchOrHashIsWidened) {
    struct Case {
        std::string_view pattern;
        std::string_view address;
        bool matches;
    };
    const Case cases[] = {
        {"http://127.0.0.1:*", "http://127.0.0.1:8123/a/b?x=1#y", true},
        {"http://127.0.0.1:*/", "http://127.0.0.1:8123/a/b?x=1#y", true},
        {"http://127.0.0.1:*/?#", "http://127.0.0.1:8123/a/b?x=1#y", true},
        {"http://127.0.0.1:*/a/*", "http://127.0.0.1:8123/a/b?x=1#y", true},
        {"http://127.0.0.1:*/c/*", "http://127.0.0.1:8123/a/b?x=1#y", false},
        {"http://127.0.0.1:*/?q", "http://127.0.0.1:8123/?x=1", false},
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123/a", true},
        {"http://127.0.0.1:8123", "http://127.0.0.1:8124/a", false},
    };
    for (const auto& c : cases) {
        auto pattern = host::compile_remote_origin(c.pattern);
        ASSERT_TRUE(pattern) << pattern.error().message;
        auto address = url::parse(c.address);
        ASSERT_TRUE(address);
        EXPECT_EQ(pattern->matches(*address), c.matches) << c.pattern << " " << c.address;
    }
}

TEST(Decide, EachCallIsDecidedFromTheTableAlone) {
    auto table = host::resolve(catalogue(), capability({"core:default"}));
    ASSERT_TRUE(table) << table.error().message;
    const host::Policy policy{catalogue(), std::move(*table)};
    const auto local = *url::parse("app://local/index.html");
    const auto remote = *url::parse("http://127.0.0.1:8123/a/b?x=1#y");
    const auto other = *url::parse("http://localhost:8123/");
    const host::CallingPage local_page{host::PageKind::local, local};
    const host::CallingPage remote_page{host::PageKind::remote, remote};
    const host::CallingPage other_page{host::PageKind::remote, other};
    const host::CallingPage remote_at_local{host::PageKind::remote, local};
    const host::Caller main{"principale", "principale", 1};
    const host::Caller second{"seconde", "seconde", 2};
    using host::Gate;
    struct Case {
        std::string_view name;
        const host::Caller& caller;
        const host::CallingPage* page;
        Gate gate;
    };
    const Case cases[] = {
        {"plugin:window|title", main, &local_page, Gate::granted},
        {"plugin:window|title", main, &remote_page, Gate::granted},
        {"plugin:window|title", main, &other_page, Gate::refused},
        {"plugin:window|title", second, &local_page, Gate::refused},
        {"plugin:window|title", main, nullptr, Gate::refused},
        {"plugin:window|set_title", main, &local_page, Gate::refused},
        {"plugin:shell|open", main, &local_page, Gate::refused},
        {"plugin:window", main, &local_page, Gate::refused},
        // Only the bridge makes a page local: a remote page at the local
        // address matches no entry.
        {"plugin:window|title", main, &remote_at_local, Gate::refused},
        {"window|title", main, &remote_page, Gate::not_a_plugin},
        {"", second, nullptr, Gate::not_a_plugin},
        {host::channel_fetch_name, second, nullptr, Gate::channel_fetch},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::decide(policy, c.name, c.caller, c.page), c.gate) << c.name;
    }
}

TEST(Decide, AWebviewPatternAdmitsACallerWhoseWindowDoesNot) {
    auto made = capability({"core:default"});
    made.windows = {};
    made.webviews = {"vue-*"};
    auto table = host::resolve(catalogue(), made);
    ASSERT_TRUE(table) << table.error().message;
    // The policy gets an empty catalogue, so only the table can grant the call.
    const host::Policy policy{{}, std::move(*table)};
    const auto local = *url::parse("app://local/index.html");
    const host::CallingPage page{host::PageKind::local, local};
    // The caller's second label, "vue-1", matches the webview pattern. In the next call that same
    // text is the window label, which matches nothing because there are no window patterns.
    EXPECT_EQ(host::decide(policy, "plugin:app|version", {"fenetre", "vue-1", 1}, &page),
              host::Gate::granted);
    EXPECT_EQ(host::decide(policy, "plugin:app|version", {"vue-1", "fenetre", 1}, &page),
              host::Gate::refused);
}

}  // namespace
