/*
 * Checks what config::application_context() yields: the settings, the package information, the
 * embedded assets and the default window icon. Each test calls it anew and asserts has_value()
 * before reading anything, so if the context fails to build, that test stops with the error's
 * message instead of reading an empty result.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string_view>

#include "config/application_context.h"

namespace {

TEST(ApplicationContext, CarriesTheSettings) {
    const auto context = config::application_context();
    ASSERT_TRUE(context.has_value()) << context.error().message;
    const auto& settings = context->settings;

    EXPECT_EQ(settings.product_name, "TAVRO");
    EXPECT_EQ(settings.version, "1.6.98");
    EXPECT_TRUE(settings.windows_at_start.empty());
    EXPECT_TRUE(settings.global_bridge);
}

// Reverse-domain: three dot-separated labels of lower-case ASCII letters.
TEST(ApplicationContext, IdentifierIsThreeLowerCaseLabels) {
    const auto context = config::application_context();
    ASSERT_TRUE(context.has_value());
    const std::string_view identifier = context->settings.identifier;

    // One label to start with, and each dot adds one, so "a.b.c" counts 3. label_empty starts
    // true, so a leading dot or two dots in a row fail at once.
    int labels = 1;
    bool label_empty = true;
    for (char c : identifier) {
        if (c == '.') {
            EXPECT_FALSE(label_empty) << identifier;
            ++labels;
            label_empty = true;
        } else {
            EXPECT_TRUE(c >= 'a' && c <= 'z') << identifier;
            label_empty = false;
        }
    }
    // Catches a trailing dot, and also an empty identifier, for which the loop never runs.
    EXPECT_FALSE(label_empty) << identifier;
    EXPECT_EQ(labels, 3) << identifier;
}

TEST(ApplicationContext, CarriesThePackageInformation) {
    const auto context = config::application_context();
    ASSERT_TRUE(context.has_value());
    const auto& package = context->package;

    EXPECT_EQ(package.name, "TAVRO");
    EXPECT_EQ(package.version,
              (host::SemVer{.major = 1, .minor = 6, .patch = 98, .pre_release = "", .build = ""}));
    EXPECT_TRUE(package.authors.empty());
    // The dash is one character, U+2014, three bytes in UTF-8.
    EXPECT_EQ(package.description, "TAVRO \u2014 poste hors ligne");
    // This counts bytes, not characters: 6 for "TAVRO ", 3 for the dash and 17 for " poste hors
    // ligne", 26 in all.
    EXPECT_EQ(package.description.size(), 26u);
    EXPECT_EQ(package.package_name, "tavro-coquille");
}

TEST(ApplicationContext, CarriesTheEmbeddedFiles) {
    const auto context = config::application_context();
    ASSERT_TRUE(context.has_value());

    ASSERT_NE(context->assets.find("/index.html"), nullptr);
    EXPECT_EQ(context->default_window_icon.width, 16);
    EXPECT_EQ(context->default_window_icon.height, 16);
    // 16 x 16 pixels at four bytes each gives 1024.
    EXPECT_EQ(context->default_window_icon.rgba.size(), 1024u);
}

}  // namespace
