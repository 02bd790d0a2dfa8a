#pragma once

// Shared helpers of the URL tests: parse with an optional base given as text.

#include <gtest/gtest.h>

#include <expected>
#include <string_view>

#include "url/url.h"

namespace url_test {

inline std::expected<url::Url, url::Error> parse_against(std::string_view input,
                                                         std::string_view base) {
    if (base.empty()) {
        return url::parse(input);
    }
    auto base_url = url::parse(base);
    EXPECT_TRUE(base_url) << "base " << base;
    if (!base_url) {
        return std::unexpected(base_url.error());
    }
    return url::parse(input, &*base_url);
}

}  // namespace url_test
