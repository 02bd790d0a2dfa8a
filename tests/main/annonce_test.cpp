/*
 * Checks adresse_annoncee, which reads one line of output and yields the string under "url", or
 * nothing. The table shows the rules. The line must be exactly one JSON object, with blanks around
 * it allowed but no byte-order mark and no second value. The url must be a string. It comes back
 * as written, with no check that it is an address.
 */
#include "main/annonce.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One row: the line read and the address expected, nothing when the line must be ignored.
struct Cas {
    std::string ligne;
    std::optional<std::string> adresse;
};

class Annonce : public testing::TestWithParam<Cas> {};

TEST_P(Annonce, LueOuIgnoree) {
    EXPECT_EQ(adresse_annoncee(GetParam().ligne), GetParam().adresse);
}

const std::string u = "http://127.0.0.1:8123/";

// A repeated "url" key yields the last value. A line missing its closing brace is refused. The
// invalid byte 0xFF inside the string comes back as U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Table, Annonce,
    testing::Values(Cas{R"({"url":"http://127.0.0.1:8123/"})"
                        "\n",
                        u},
                    Cas{" \t"
                        R"({"url":"http://127.0.0.1:8123/"})"
                        " \t\r\n",
                        u},
                    Cas{R"({"pid":42,"url":"http://127.0.0.1:8123/","x":[1]})"
                        "\n",
                        u},
                    Cas{R"({"url":"a","url":"http://127.0.0.1:8123/"})"
                        "\n",
                        u},                                          // the last one
                    Cas{R"({"url":"sans schéma"})", "sans schéma"},  // parsed later, not here
                    Cas{"\xEF\xBB\xBF"
                        R"({"url":"http://127.0.0.1:8123/"})"
                        "\n",
                        std::nullopt},
                    Cas{R"({"url":"a"} {"url":"b"})"
                        "\n",
                        std::nullopt},
                    Cas{R"(["http://127.0.0.1:8123/"])"
                        "\n",
                        std::nullopt},
                    Cas{R"("http://127.0.0.1:8123/")"
                        "\n",
                        std::nullopt},
                    Cas{"8123\n", std::nullopt},
                    Cas{R"({"url":8123})"
                        "\n",
                        std::nullopt},
                    Cas{R"({"url":null})"
                        "\n",
                        std::nullopt},
                    Cas{R"({"adresse":"http://127.0.0.1:8123/"})"
                        "\n",
                        std::nullopt},
                    Cas{"migration 3/12 appliquée\n", std::nullopt}, Cas{"\n", std::nullopt},
                    Cas{R"({"url":"http://127.0.0.1:8123/")"
                        "\n",
                        std::nullopt},
                    Cas{"{\"url\":\"\xFF\"}", "\xEF\xBF\xBD"}));

TEST(Annonce, ImbricationProfondeSansEffondrement) {
    // A million nested arrays, first balanced, then left open after "url": both must be refused
    // without the parser collapsing.
    const std::string profond = std::string(1'000'000, '[') + std::string(1'000'000, ']');
    EXPECT_EQ(adresse_annoncee(profond), std::nullopt);
    const std::string ouvert = "{\"url\":" + std::string(1'000'000, '[');
    EXPECT_EQ(adresse_annoncee(ouvert), std::nullopt);
}

}  // namespace
