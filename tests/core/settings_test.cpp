/*
 * Exercises the settings record in three forms: as JSON text, as a file with its password held in
 * the credential store, and as proxy environment variables. The text tests pass strings through
 * settings_json_text and parse_settings_json alone. The file tests build a FakeHost first, because
 * load_settings, save_settings and the credential calls then work inside its folders. A save sends
 * the password to the store under "karv/proxy" and leaves an empty string in the file; a load puts
 * the two back together. The expected texts are compared byte for byte, so a change of layout or
 * key order shows up here.
 */
#include "core/host_capture.hpp"
#include "core/platform/credentials.hpp"
#include "core/settings/proxy.hpp"
#include "core/settings/settings.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace karv {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;

// The exact layout expected from the writer: two blanks per level, an empty map as {} on one line,
// a scale that keeps its decimal point, and nothing after the closing brace.
const std::string kDefaultsText = "{\n"
                                  "  \"proxy\": {\n"
                                  "    \"enabled\": false,\n"
                                  "    \"host\": \"\",\n"
                                  "    \"port\": \"\",\n"
                                  "    \"username\": \"\",\n"
                                  "    \"password\": \"\",\n"
                                  "    \"no_proxy\": \"localhost,127.0.0.1\"\n"
                                  "  },\n"
                                  "  \"directories\": {},\n"
                                  "  \"forwards\": {},\n"
                                  "  \"font_scale\": 1.0\n"
                                  "}";

TEST(SettingsText, DefaultsAreThirteenLinesWithoutAFinalLineEnd) {
    EXPECT_EQ(settings_json_text(Settings{}), kDefaultsText);
}

// Map keys are ordered as byte strings and not as numbers, so "10022" comes before "8080" because
// '1' sorts before '8'. The entries go in the other way round, so insertion order cannot pass for
// sorting.
TEST(SettingsText, MapsInByteOrderNestedForwardsAndEscapes) {
    Settings s;
    // The password is set here and still comes out as "" below: settings_json_text leaves it out,
    // so no caller can write it to disk by way of this text.
    s.proxy = {true, "proxy.example", "3128", "ann", "secret", ""};
    s.forwards["8080"] = {"dev", 80};
    s.forwards["10022"] = {"box", 22};
    s.directories["b"] = "/srv";
    s.directories["a\"\\\t\x01é/"] = "~";
    s.font_scale = 2.0f;
    EXPECT_EQ(settings_json_text(s), "{\n"
                                     "  \"proxy\": {\n"
                                     "    \"enabled\": true,\n"
                                     "    \"host\": \"proxy.example\",\n"
                                     "    \"port\": \"3128\",\n"
                                     "    \"username\": \"ann\",\n"
                                     "    \"password\": \"\",\n"
                                     "    \"no_proxy\": \"\"\n"
                                     "  },\n"
                                     "  \"directories\": {\n"
                                     "    \"a\\\"\\\\\\t\\u0001é/\": \"~\",\n"
                                     "    \"b\": \"/srv\"\n"
                                     "  },\n"
                                     "  \"forwards\": {\n"
                                     "    \"10022\": {\n"
                                     "      \"distro\": \"box\",\n"
                                     "      \"connect_port\": 22\n"
                                     "    },\n"
                                     "    \"8080\": {\n"
                                     "      \"distro\": \"dev\",\n"
                                     "      \"connect_port\": 80\n"
                                     "    }\n"
                                     "  },\n"
                                     "  \"font_scale\": 2.0\n"
                                     "}");
}

TEST(SettingsText, WrittenTextReadsBackAsTheSameRecord) {
    Settings s;
    // The password stays empty because the text does not carry it; with one set, the record read
    // back would differ.
    s.proxy = {true, "h", "1", "u", "", "x,y"};
    s.directories = {{"dev", "/home/me"}, {"Ubuntu", ""}};
    s.forwards = {{"443", {"web", 8443}}};
    // 0.7, 1.1 and 1.21 have no exact binary form, so the writer has to give enough digits for the
    // reader to land on the same float again.
    for (float scale : {0.7f, 1.1f, 1.21f, 2.5f}) {
        s.font_scale = scale;
        auto back = parse_settings_json(settings_json_text(s));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, s) << scale;
    }
}

// A scale outside the limits is pulled to the nearest one: "3" gives 2.5 and "-1" gives 0.7. A
// number too large for a float, such as 1e39, falls back to 1.0 instead of the upper limit. 1e-50
// is too small for a float, counts as nearly zero and so gives 0.7. None of these makes the file
// unusable.
TEST(SettingsRead, FontScaleIsTheNearestFloatThenNormalised) {
    struct Case {
        const char* json;
        float expected;
    } cases[] = {{"3", 2.5f},     {"0.5", 0.7f},   {"-1", 0.7f},   {"1e39", 1.0f},
                 {"-1e39", 1.0f}, {"1.21", 1.21f}, {"2", 2.0f},    {"0.7", 0.7f},
                 {"1e400", 1.0f}, {"1e-50", 0.7f}, {"2.5e0", 2.5f}};
    for (const auto& c : cases) {
        auto s = parse_settings_json(std::string("{\"font_scale\": ") + c.json + "}");
        ASSERT_TRUE(s) << c.json;
        EXPECT_EQ(normalise_font_scale(s->font_scale), c.expected) << c.json;
    }
}

// One wrong value refuses the whole text; there is no partial result. Known keys need their exact
// type, so null does not stand for "absent", and connect_port must be an integer in range: 80.0,
// -1 and 70000 fail. A known key of a record may not come twice, and an array form may not hold
// more items than the record has fields. Syntax is strict JSON: no comments, trailing commas or
// raw tabs, no invalid UTF-8 or half surrogate pairs, and one byte-order mark at most, at the very
// front.
TEST(SettingsRead, AnyFaultMakesTheWholeFileUnusable) {
    const char* invalid[] = {
        "{\"proxy\": {\"port\": 3128}}",
        "{\"proxy\": {\"enabled\": \"yes\"}}",
        "{\"forwards\": {\"80\": {\"distro\": \"d\", \"connect_port\": 70000}}}",
        "{\"forwards\": {\"80\": {\"distro\": \"d\", \"connect_port\": -1}}}",
        "{\"forwards\": {\"80\": {\"distro\": \"d\", \"connect_port\": 80.0}}}",
        "{\"forwards\": {\"80\": {\"connect_port\": 80}}}",
        "{\"forwards\": {\"80\": {\"distro\": \"d\", \"distro\": \"e\", \"connect_port\": 1}}}",
        "{\"forwards\": {\"80\": [\"d\"]}}",
        "{\"font_scale\": null}",
        "{\"font_scale\": \"1.0\"}",
        "{\"directories\": {\"dev\": 1}}",
        "{\"directories\": []}",
        "{\"proxy\": null}",
        "{\"font_scale\": 1.0,}",
        "{\"font_scale\": 1.0} // comment",
        "/* c */ {}",
        "\xEF\xBB\xBF\xEF\xBB\xBF{}",
        "{}\xEF\xBB\xBF",
        "\xEF\xBB\xBF",
        "{\"proxy\": {}, \"proxy\": {}}",
        "{\"proxy\": {\"host\": \"a\", \"host\": \"b\"}}",
        "[{}, {}, {}, 1.0, 5]",
        "{\"proxy\": [false, \"\", \"\", \"\", \"\", \"\", \"extra\"]}",
        "{\"directories\": {\"d\": \"\xff\"}}",
        "{\"directories\": {\"d\": \"\\ud800\"}}",
        "{\"directories\": {\"d\": \"tab\there\"}}",
        "{\"font_scale\": 01}",
        "{\"font_scale\": 1.}",
        "{} {}",
        "'x'",
        "",
    };
    for (const char* text : invalid)
        EXPECT_FALSE(parse_settings_json(text)) << text;
    // Nesting deeper than any settings file needs is refused, not followed down the stack.
    std::string deep = "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    // The brackets balance and the key is an unknown one whose value would otherwise be skipped,
    // so depth is the only fault. The limit must therefore hold while skipping too.
    EXPECT_FALSE(parse_settings_json(deep));
}

// Counterpart of the test above: what a reader has to tolerate. Missing keys take their defaults,
// unknown keys are skipped even when repeated, and a repeated map key is allowed where a repeated
// record key is not.
TEST(SettingsRead, OptionalKeysArrayFormsAndDuplicatesThatAreAllowed) {
    auto only_enabled = parse_settings_json("{\"proxy\": {\"enabled\": true}}");
    ASSERT_TRUE(only_enabled);
    // A proxy object with one key still gets the default no_proxy list, so missing fields are
    // filled in one by one and not as a group.
    EXPECT_EQ(only_enabled->proxy, (Proxy{true, "", "", "", "", "localhost,127.0.0.1"}));

    auto other_keys = parse_settings_json("{\"theme\": [1, {\"x\": null}], \"theme\": 2, "
                                          "\"proxy\": {\"colour\": 1, \"host\": \"h\"}}");
    ASSERT_TRUE(other_keys);
    EXPECT_EQ(other_keys->proxy.host, "h");
    // Unknown keys are not kept in the record, so the next save drops them from the file.
    EXPECT_EQ(settings_json_text(*other_keys).find("theme"), std::string::npos);

    // The later entry replaces the earlier one whole. A forward may be written as [distro, port]
    // or as an object with its keys in any order, and both forms may stand in the same map.
    auto later_wins = parse_settings_json("{\"directories\": {\"dev\": \"/a\", \"dev\": \"/b\"},"
                                          " \"forwards\": {\"80\": [\"a\", 1], \"80\": "
                                          "{\"connect_port\": 2, \"distro\": \"b\", \"x\": 0}}}");
    ASSERT_TRUE(later_wins);
    EXPECT_EQ(later_wins->directories.at("dev"), "/b");
    EXPECT_EQ(later_wins->forwards.at("80"), (SavedForward{"b", 2}));

    auto escapes =
        parse_settings_json("{\"directories\": {\"\\u0064ev\": \"\\ud83d\\ude00\\/\\u00e9\"}}");
    ASSERT_TRUE(escapes);
    EXPECT_EQ(escapes->directories.at("dev"), "\xF0\x9F\x98\x80/\xC3\xA9");

    // One leading UTF-8 byte-order mark, as Windows Notepad may save the file.
    auto marked = parse_settings_json("\xEF\xBB\xBF{\"forwards\": {\"80\": [\"d\", 8]}}");
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->forwards.at("80"), (SavedForward{"d", 8}));

    // In the array form the position decides the field: proxy, directories, forwards, font_scale.
    // A short array leaves the remaining fields at their defaults, here no_proxy inside the proxy
    // and the last two fields of the record. Blanks and line ends around the value are allowed.
    auto arrays = parse_settings_json(" [[true, \"h\", \"8\"], {\"d\": \"/x\"}]\r\n\t");
    ASSERT_TRUE(arrays);
    EXPECT_TRUE(arrays->proxy.enabled);
    EXPECT_EQ(arrays->proxy.port, "8");
    EXPECT_EQ(arrays->proxy.no_proxy, "localhost,127.0.0.1");
    EXPECT_EQ(arrays->directories.at("d"), "/x");
    EXPECT_TRUE(arrays->forwards.empty());
    EXPECT_EQ(arrays->font_scale, 1.0f);
}

TEST(SettingsFile, MissingFileGivesDefaultsAndStaysMissing) {
    FakeHost host;
    EXPECT_EQ(load_settings(), Settings{});
    // Checks the folder and not just the file: a load must not create the data folder as a side
    // effect.
    EXPECT_FALSE(fs::exists(host.data_dir()));
}

TEST(SettingsFile, SaveCreatesTheFolderAndKeepsThePasswordInTheStore) {
    FakeHost host;
    // Neither "deep" nor "er" exists yet, so the save has to create the whole chain of folders
    // down to "karv".
    host.set_env("APPDATA", (host.root / "deep" / "er").string());
    Settings s;
    s.proxy = {true, "proxy", "3128", "ann", "p@ss:word", ""};
    ASSERT_TRUE(save_settings(s).ok());

    fs::path file = host.root / "deep" / "er" / "karv" / "settings.json";
    std::string text = test::read_file(file);
    EXPECT_NE(text.find("\"password\": \"\""), std::string::npos);
    EXPECT_EQ(text.find("p@ss"), std::string::npos);
    auto stored = platform::read_credential("karv/proxy");
    // Two levels of answer: ok() says that the store replied, and the value inside says whether
    // there is such a credential. Both must hold before secret is read.
    ASSERT_TRUE(stored.ok() && stored.value());
    EXPECT_EQ(stored.value()->secret, "p@ss:word");
    // The loaded record equals the saved one, password included, because the load fetches it from
    // the store.
    EXPECT_EQ(load_settings(), s);

    // No temporary file is left beside it, only the lock file.
    std::vector<std::string> entries;
    for (auto& e : fs::directory_iterator(file.parent_path()))
        entries.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"settings.json", "settings.json.lock"}));

    // Saving with an empty password deletes the readable credential. The read afterwards still
    // succeeds but holds no value, which is how "no password" differs from a store failure.
    s.proxy.password.clear();
    ASSERT_TRUE(save_settings(s).ok());
    stored = platform::read_credential("karv/proxy");
    ASSERT_TRUE(stored.ok());
    EXPECT_FALSE(stored.value());
}

// Only "no such credential" is no password. One the store cannot give back is left alone by a
// save that does not set a new one, even when the store answers again by the time it saves.
TEST(SettingsFile, AStoredPasswordThatCannotBeReadIsNeverDeleted) {
    FakeHost host;
    // The simulated store keeps one file per credential, with the slash in the name written as
    // %2F. That lets the test damage the entry and compare it byte for byte.
    auto credential = host.host / "karv-host" / "credentials" / "karv%2Fproxy.json";
    ASSERT_TRUE(platform::write_credential("karv/proxy", {"ann", "s3cret"}).ok());
    const std::string good = test::read_file(credential);
    test::write_file(credential, "{damaged");

    // update_settings loads, runs the callback on the record and then saves it. A change of font
    // size alone must leave the damaged credential untouched.
    ASSERT_TRUE(update_settings([](Settings& s) {
                    s.font_scale = 1.5f;
                    return success();
                }).ok());
    EXPECT_EQ(test::read_file(credential), "{damaged");
    // An empty password normally means deletion; with an unreadable credential it must not.
    Settings cleared;
    ASSERT_TRUE(save_settings(cleared).ok());
    EXPECT_EQ(test::read_file(credential), "{damaged");

    // Unreadable at the load, readable again at the save: the load never saw it.
    ASSERT_TRUE(update_settings([&](Settings& s) {
                    EXPECT_EQ(s.proxy.password, "");
                    test::write_file(credential, good);
                    return success();
                }).ok());
    auto kept = platform::read_credential("karv/proxy");
    ASSERT_TRUE(kept.ok() && kept.value());
    EXPECT_EQ(kept.value()->secret, "s3cret");

    // A password the caller sets replaces it; clearing a readable one removes it.
    test::write_file(credential, "{damaged");
    Settings set;
    set.proxy = {true, "proxy", "3128", "ann", "new", ""};
    ASSERT_TRUE(save_settings(set).ok());
    EXPECT_EQ(platform::read_credential("karv/proxy").value()->secret, "new");
    ASSERT_TRUE(save_settings(cleared).ok());
    EXPECT_FALSE(fs::exists(credential));
}

TEST(SettingsFile, APasswordInTheFileMovesToTheStoreOnTheNextSave) {
    FakeHost host;
    test::write_file(host.data_dir() / "settings.json",
                     "{\"proxy\": {\"username\": \"u\", \"password\": \"old\"}}");
    // The store holds a different secret from the file, which shows that the one in the file wins,
    // both at the load and at the save that moves it.
    ASSERT_TRUE(platform::write_credential("karv/proxy", {"u", "stored"}).ok());
    Settings s = load_settings();
    EXPECT_EQ(s.proxy.password, "old");
    ASSERT_TRUE(save_settings(s).ok());
    EXPECT_NE(test::read_file(host.data_dir() / "settings.json").find("\"password\": \"\""),
              std::string::npos);
    EXPECT_EQ(platform::read_credential("karv/proxy").value()->secret, "old");
}

TEST(SettingsFile, AnUnusableFileIsSetAsideBeforeASaveReplacesIt) {
    FakeHost host;
    fs::path file = host.data_dir() / "settings.json";
    // The first set-aside name is already taken, so the save has to find the next free one,
    // ".invalid.2", and leave the older file as it is.
    test::write_file(host.data_dir() / "settings.json.invalid", "older");
    test::write_file(file, "{\"font_scale\": 1.5, // my note\n}");

    Settings s = load_settings();
    EXPECT_EQ(s, Settings{});
    EXPECT_EQ(test::read_file(file),
              "{\"font_scale\": 1.5, // my note\n}"); // loading touches nothing

    s.font_scale = 1.25f;
    // Collects reports from here on, through both saves below, so the exact comparison further
    // down proves that the first save writes a single line.
    test::CapturedReports reports;
    ASSERT_TRUE(save_settings(s).ok());
    EXPECT_EQ(test::read_file(host.data_dir() / "settings.json.invalid"), "older");
    EXPECT_EQ(test::read_file(host.data_dir() / "settings.json.invalid.2"),
              "{\"font_scale\": 1.5, // my note\n}");
    EXPECT_EQ(reports.text(), (file.string() + " could not be read — set aside as " +
                               file.string() + ".invalid.2\n"));
    EXPECT_EQ(load_settings().font_scale, 1.25f);

    // A valid file is simply replaced, with nothing set aside and nothing reported.
    ASSERT_TRUE(save_settings(Settings{}).ok());
    // The first line end is still the last character, so the second save has added no report.
    EXPECT_EQ(reports.text().find("\n"), reports.text().size() - 1);
    EXPECT_FALSE(fs::exists(host.data_dir() / "settings.json.invalid.3"));
}

TEST(SettingsFile, ConcurrentSavesAndLoadsNeverSeeAHalfWrittenFile) {
    FakeHost host;
    // The two records differ greatly in length: b carries 400 entries with 50 characters each. A
    // mixture of both files could therefore not pass for either of them.
    Settings a, b;
    a.font_scale = 1.5f;
    b.font_scale = 2.0f;
    for (int i = 0; i < 400; ++i)
        b.directories["distribution-" + std::to_string(i)] = std::string(50, 'x');
    // A file must exist before the threads start; otherwise the reader could load the defaults,
    // which equal neither a nor b.
    ASSERT_TRUE(save_settings(a).ok());

    // Set by several threads, hence atomic. A failed save counts as well as a wrong load.
    std::atomic<bool> torn{false};
    auto writer = [&](const Settings& s) {
        for (int i = 0; i < 30; ++i)
            if (!save_settings(s).ok())
                torn = true;
    };
    // An unusable file loads as the defaults with scale 1.0, so a half-written one shows up as a
    // record that is neither a nor b.
    auto reader = [&] {
        for (int i = 0; i < 60; ++i) {
            Settings seen = load_settings();
            if (!(seen == a || seen == b))
                torn = true;
        }
    };
    // The thread constructor copies a and b, so each writer saves its own record. The flag is read
    // after the three joins, when nothing can set it any more.
    std::thread t1(writer, a), t2(writer, b), t3(reader);
    t1.join();
    t2.join();
    t3.join();
    EXPECT_FALSE(torn);
}

TEST(ProxyEnvironment, PairsOnlyForAnEnabledProxyWithHostAndPort) {
    Settings s;
    s.proxy = {true, "h", "3128", "", "", ""};
    auto four = proxy_environment(s);
    // Each variable comes in upper and lower case, since programs differ in which one they read.
    // The order is part of the comparison.
    EXPECT_EQ(four, (platform::EnvList{{"HTTP_PROXY", "http://h:3128"},
                                       {"http_proxy", "http://h:3128"},
                                       {"HTTPS_PROXY", "http://h:3128"},
                                       {"https_proxy", "http://h:3128"}}));
    // A non-empty no_proxy adds its own two pairs at the end, which makes six.
    s.proxy.no_proxy = "localhost,127.0.0.1";
    auto six = proxy_environment(s);
    ASSERT_EQ(six.size(), 6u);
    EXPECT_EQ(six[4], (std::pair<std::string, std::string>{"NO_PROXY", "localhost,127.0.0.1"}));
    EXPECT_EQ(six[5], (std::pair<std::string, std::string>{"no_proxy", "localhost,127.0.0.1"}));

    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and could not share one braced list.
    for (auto change : {+[](Proxy& p) { p.enabled = false; }, +[](Proxy& p) { p.host.clear(); },
                        +[](Proxy& p) { p.port.clear(); }}) {
        Settings off = s;
        change(off.proxy);
        EXPECT_TRUE(proxy_environment(off).empty());
    }
    // Only an empty host switches the proxy off; a single blank is not trimmed and counts as a
    // host.
    s.proxy.host = " ";
    EXPECT_EQ(proxy_environment(s).size(), 6u);
}

TEST(ProxyEnvironment, CredentialsArePercentEncodedInTheUrl) {
    // A user name without a password keeps the colon, while a password without a user name drops
    // the credentials altogether.
    EXPECT_EQ(proxy_url({true, "h", "1", "user", "", ""}), "http://user:@h:1");
    EXPECT_EQ(proxy_url({true, "h", "1", "", "secret", ""}), "http://h:1");
    EXPECT_EQ(proxy_url({true, "h", "1", "me-1.x_y~", "Az09-._~", ""}),
              "http://me-1.x_y~:Az09-._~@h:1");
    // Everything except letters, digits and - . _ ~ is encoded byte by byte in upper-case hex, so
    // é becomes %C3%A9. A bare @ or : would otherwise be read as a separator of the URL.
    EXPECT_EQ(proxy_url({true, "h", "1", "ann@corp", "p@ss:w/rd% é", ""}),
              "http://ann%40corp:p%40ss%3Aw%2Frd%25%20%C3%A9@h:1");
}

TEST(ProxyEnvironment, StartDirectoryComparesNamesExactly) {
    FakeHost host;
    Settings s;
    s.directories = {{"Dev", "/work"}, {"empty", ""}};
    ASSERT_TRUE(save_settings(s).ok());
    EXPECT_EQ(start_directory("Dev"), "/work");
    // An unknown name falls back to "~", but a name stored with an empty directory gives back that
    // empty string, not the fallback.
    EXPECT_EQ(start_directory("dev"), "~");
    EXPECT_EQ(start_directory("empty"), "");
}

} // namespace
} // namespace karv
