#include "base/timestamp.h"
#include "services/update_feed.h"
#include "services/version_number.h"

#include <gmock/gmock.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tidwen {
namespace {

VersionNumber version(std::string_view text) {
    const auto parsed = VersionNumber::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(VersionNumber{});
}

TEST(VersionNumber, OrdersByNumbersAndStages) {
    // Oldest first; versions in one row are equal.
    const std::vector<std::vector<const char*>> rows = {
        {"0"},        {"0.1.0-alpha"}, {"0.1.0", "0.1"}, {"0.2"},          {"0.10"},     {"1-1"},
        {"1-2"},      {"1-alpha"},     {"1-beta"},       {"1.0.0-beta.1"}, {"1-beta.2"}, {"1-beta.10"},
        {"1-beta.x"}, {"1-rc"},        {"1", "1.0.0.0"}, {"1.0.0.1"},      {"2.0-beta"}, {"999999999"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows.size(); ++j)
            for (const auto* a : rows[i])
                for (const auto* b : rows[j])
                    EXPECT_EQ(compare(version(a), version(b)), i < j ? -1 : i > j ? 1 : 0) << a << " " << b;
    for (const auto* wrong : {"", ".", "1.", ".1", "1..2", "1.2.3.4.5", "v1", "1 ", "-1", "1-", "1-a..b",
                              "1-ü", "1234567890", "1+1"})
        EXPECT_FALSE(VersionNumber::parse(wrong)) << wrong;
}

const std::string sound =
    R"({"version": "1.2", "date": "2026-11-14T17:26:00Z", "url": "https://example.com:80/1.2",
    "minimumSystem": {"macOS": "14"}, "notes": "a\nb", "more": []})";

std::string feed(const std::string& releases, const std::string& application = "\"com.example.app\"") {
    return R"({"application": )" + application + R"(, "future": 1, "releases": [)" + releases + "]}";
}

/// The valid feed with a part of it replaced.
std::string with(const std::string& part, const std::string& other) {
    auto text = sound;
    return feed(text.replace(text.find(part), part.size(), other));
}

TEST(UpdateFeed, ReadsWhatIsOneAndRefusesTheRestWhole) {
    const auto read = parseUpdateFeed(feed(sound), "com.example.app");
    ASSERT_TRUE(read);
    const auto date = *parseIso8601("2026-11-14T17:26:00Z");
    const Release release{
        "1.2", version("1.2"), {{"macOS", version("14")}}, date, "https://example.com:80/1.2", "a\nb"};
    EXPECT_EQ(read->front(), release);
    EXPECT_THAT(parseUpdateFeed(feed(""), "com.example.app"), testing::Optional(testing::IsEmpty()));

    std::string many = sound;
    for (int i = 0; i < 1000; ++i)
        many += "," + sound;
    std::vector<std::string> wrong = {
        "",
        "not JSON",
        "[]",
        "\xff\xfe{}",
        feed(sound).substr(0, 100),
        feed("", "\"com.example.other\""),
        feed("", "7"),
        R"({"application": "com.example.app", "releases": {}})",
        R"({"application": "com.example.app", "releases": [], "releases": []})",
        feed(std::string(100'000, '[') + std::string(100'000, ']')),
        feed("7"),
        feed(many),
        feed(std::string(1u << 20, ' ')),
        with("\"1.2\"", "1.2"),
        with("\"1.2\"", "\"latest\""),
        with("\"date\"", "\"day\""),
        with("2026-11-14T17:26:00Z", "yesterday"),
        with("{\"macOS\": \"14\"}", "\"14\""),
        with("{\"macOS\": \"14\"}", "{}"),
        with("{\"macOS\": \"14\"}", "{\"macOS\": 14}"),
        with("\"a\\nb\"", "[]"),
        with("a\\nb", std::string(20'000, 'n')),
    };
    for (const auto* address :
         {"", "http://example.com/", "file:///etc/passwd", "https://", "https:///x", "HTTPS://a/",
          "javascript:alert(1)", "https://me:secret@a.com/", "https://a.com/?id=7", "https://a.com/#x",
          "https://a.com/a b", "https://exämple.com/"})
        wrong.push_back(with("https://example.com:80/1.2", address));
    for (const auto& text : wrong)
        EXPECT_FALSE(parseUpdateFeed(text, "com.example.app")) << text.substr(0, 200);
}

TEST(UpdateFeed, OffersTheNewestThatRunsHereAndNeverLeadsBack) {
    using enum UpdateState;
    const struct {
        std::vector<std::pair<const char*, const char*>> releases; ///< version, minimum macOS
        const char* running;
        UpdateState state;
        const char* offered;
    } cases[] = {
        {{}, "1", upToDate, ""},
        {{{"0.9", "14"}, {"1.0", "14"}}, "1", upToDate, ""},
        {{{"1.10", "14"}, {"1.9", "14"}}, "1.2", available, "1.10"},
        {{{"1.3", "14.2"}, {"2", "15"}}, "1.2", available, "1.3"},
        {{{"1.1", "14"}, {"2", "15"}}, "1.2", needsNewerSystem, "2"},
        {{{"2-beta", "14"}}, "1", upToDate, ""},
        {{{"2-beta", "14"}}, "2-alpha", available, "2-beta"},
        {{{"2", "14"}}, "2-beta", available, "2"},
        {{{"2-beta", "14"}}, "2", upToDate, ""},
    };
    for (const auto& c : cases) {
        std::vector<Release> releases;
        for (const auto& [number, least] : c.releases)
            releases.push_back({number, version(number), {{"macOS", version(least)}}, {}, {}, {}});
        const auto answer = newestRelease(releases, version(c.running), {"macOS", version("14.2.1")});
        EXPECT_EQ(answer.state, c.state) << c.running;
        EXPECT_EQ(answer.release ? answer.release->version : "", c.offered) << c.running;
        EXPECT_EQ(newestRelease(releases, version(c.running), {"Linux", version("6")}).state, upToDate)
            << "the feed names no version for that system";
    }
}

} // namespace
} // namespace tidwen
