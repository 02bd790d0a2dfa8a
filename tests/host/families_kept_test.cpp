// What a page keeps in the host: each thing it makes counts against a bound
// of the page's own, a call past it is refused before the host holds what it
// asks for, and everything is given back when the page goes, as the host's
// own count shows.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "families_harness.h"
#include "host/detail/core.h"

namespace {

Json ok(Json value) {
    return {{"ok", std::move(value)}};
}

// What every page keeps in the host, those gone included.
std::size_t kept(Families& families) {
    return host::core_of(families.app())->families->allowances.kept();
}

bool nothing_kept(Families& families) {
    return wait_until([&] { return kept(families) == 0; });
}

// A PNG file of the largest image, one colour.
std::vector<std::uint8_t> largest_png() {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 1024, 1024);
    gdk_pixbuf_fill(pixbuf, 0x336699ff);
    gchar* data = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &data, &size, "png", nullptr, nullptr);
    std::vector<std::uint8_t> png(data, data + size);
    g_free(data);
    g_object_unref(pixbuf);
    return png;
}

const std::string bound_said = "a page may keep 268435456 bytes (256 MiB) in the host; ";

TEST(KeptByAPage, ImagesPastTheBoundAreRefusedAndGoWithTheirPage) {
    auto png = largest_png();
    auto run = with_window([&](Families& families) {
        Json a;
        a["other page"] = families.call("image", "from_bytes", {{"bytes", png}}, 2);
        auto other_page = kept(families);
        int made = 0;
        Json refused;
        while (made < 100) {
            auto answer = families.call("image", "from_bytes", {{"bytes", png}}, 1);
            if (!answer.contains("ok")) {
                refused = answer;
                break;
            }
            ++made;
        }
        a["made"] = made;
        a["refused"] = refused;
        families.page_gone(1);
        a["given back"] = wait_until([&] { return kept(families) == other_page; });
        a["made again"] = families.call("image", "from_bytes", {{"bytes", png}}, 3).contains("ok");
        families.page_gone(2);
        families.page_gone(3);
        a["nothing kept"] = nothing_kept(families);
        return a;
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    EXPECT_TRUE(a["other page"].contains("ok")) << a["other page"];
    // 4 MiB of pixels each, and a little more: 63 fit in 256 MiB.
    EXPECT_EQ(a["made"], 63);
    auto refusal = a["refused"].value("error", "");
    EXPECT_TRUE(refusal.starts_with(bound_said + "this one keeps ")) << refusal;
    EXPECT_NE(refusal.find(", and an image would take 41945"), std::string::npos) << refusal;
    EXPECT_EQ(a["given back"], true);
    EXPECT_EQ(a["made again"], true);
    EXPECT_EQ(a["nothing kept"], true);
}

// A menu item shown 4095 times in the window's menu bar (its submenu holds
// it so often) has the toolkit make a label for each place: a text that
// would take more than the page may keep, laid out in all of them, is
// refused before the bar is made again, and the item keeps its text.
TEST(KeptByAPage, AMenuItemCountsForEachPlaceItIsShown) {
    auto run = with_window([](Families& families) {
        Json a;
        auto item =
            families.call("menu", "new", {{"kind", "MenuItem"}, {"options", {{"text", "a"}}}});
        auto rid = item["ok"]["rid"];
        auto submenu = families.call(
            "menu", "new",
            {{"kind", "Submenu"},
             {"options", {{"text", "Fichier"}, {"items", std::vector<Json>(4095, rid)}}}});
        auto bar = families.call(
            "menu", "new", {{"kind", "Menu"}, {"options", {{"items", {submenu["ok"]["rid"]}}}}});
        a["shown"] = families.call("menu", "set_as_window_menu", {{"rid", bar["ok"]["rid"]}});
        auto before = kept(families);
        a["long text"] =
            families.call("menu", "set_text", {{"rid", rid}, {"text", std::string(1000, 'x')}});
        a["text"] = families.call("menu", "text", {{"rid", rid}});
        a["same count"] = kept(families) == before;
        a["short text"] = families.call("menu", "set_text", {{"rid", rid}, {"text", "Ouvrir"}});
        families.page_gone(families.page());
        a["nothing kept"] = nothing_kept(families);
        return a;
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    EXPECT_EQ(a["shown"], ok(nullptr));
    auto refusal = a["long text"].value("error", "");
    EXPECT_TRUE(refusal.starts_with(bound_said)) << refusal;
    EXPECT_NE(refusal.find(", and the menu shown would take "), std::string::npos) << refusal;
    EXPECT_EQ(a["text"], ok("a"));
    EXPECT_EQ(a["same count"], true);
    EXPECT_EQ(a["short text"], ok(nullptr));
    EXPECT_EQ(a["nothing kept"], true);
}

// Each listener gets its own copy of an event's payload, which waits for
// the page: all the copies must fit.
TEST(KeptByAPage, AnEventsCopiesForItsListenersMustFit) {
    auto run = with_window([](Families& families) {
        Json a;
        for (int i = 0; i < 300; ++i) {
            families.call("event", "listen", {{"event", "copies"}, {"handler", i + 1}});
        }
        a["large"] = families.call("event", "emit",
                                   {{"event", "copies"}, {"payload", std::string(1 << 20, 'x')}});
        a["sent of large"] = families.sent_to_page().size();
        a["small"] = families.call("event", "emit", {{"event", "copies"}, {"payload", "x"}});
        a["sent of small"] = families.sent_to_page().size();
        return a;
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    auto refusal = a["large"].value("error", "");
    EXPECT_TRUE(refusal.starts_with(bound_said)) << refusal;
    EXPECT_NE(refusal.find(", and the payload's copies for the event's 300 listeners would take "),
              std::string::npos)
        << refusal;
    EXPECT_EQ(a["sent of large"], 0);
    EXPECT_EQ(a["small"], ok(nullptr));
    EXPECT_EQ(a["sent of small"], 300);
}

// What a page made stays counted for as long as the host holds it, even
// once the page has closed it (an image that a menu item shows), and all of
// it goes with the page: images, menus and their items shown as the
// window's menu bar, listeners of both kinds.
TEST(KeptByAPage, WhatTheHostStillHoldsCountsAndAllGoesWithThePage) {
    auto png = largest_png();
    auto run = with_window([&](Families& families) {
        Json a;
        auto image = families.call("image", "from_bytes", {{"bytes", png}})["ok"];
        auto item = families.call(
            "menu", "new", {{"kind", "Icon"}, {"options", {{"text", "Ouvrir"}, {"icon", image}}}});
        auto submenu =
            families.call("menu", "new",
                          {{"kind", "Submenu"},
                           {"options", {{"text", "Fichier"}, {"items", {item["ok"]["rid"]}}}}});
        auto bar = families.call(
            "menu", "new", {{"kind", "Menu"}, {"options", {{"items", {submenu["ok"]["rid"]}}}}});
        families.call("menu", "set_as_window_menu", {{"rid", bar["ok"]["rid"]}});
        families.call("event", "listen", {{"event", "ouvert"}, {"handler", 1}});
        families.call("app", "register_listener", {{"event", "themeChanged"}, {"handler", 2}});
        auto before = kept(families);
        a["close"] = families.call("resources", "close", {{"rid", image}});
        // The item still shows the image: its pixels are still held.
        a["pixels still counted"] = before - kept(families) < 4 * 1024 * 1024;
        families.page_gone(families.page());
        a["nothing kept"] = nothing_kept(families);
        return a;
    });
    const auto& a = run.answers;
    ASSERT_TRUE(a.is_object()) << run.log;
    EXPECT_EQ(a["close"], ok(nullptr));
    EXPECT_EQ(a["pixels still counted"], true);
    EXPECT_EQ(a["nothing kept"], true);
}

}  // namespace
