/*
 * Drives the cached image download against a local HTTP server, then checks the URL, header and
 * checksum rules and the progress text on their own. A fetch asks for the checksum list first,
 * then writes the image to a ".part" file, and renames it to the cached name once its digest
 * matches. The request counts of the server show which of these steps were reached. The server
 * tests are built for systems other than Windows, the others everywhere. The progress bar tests
 * pass in their own writer and clock, so they need no terminal and no waiting.
 */
#include "core/download/download.hpp"

#include "core/download/progress_bar.hpp"
#include "core/download/transfer_rules.hpp"
#include "core/download/tuning.hpp"
#include "core/platform/hash.hpp"
#include "support/fake_host.hpp"
#include "support/http_server.hpp"

#include <gtest/gtest.h>

#include <random>

namespace karv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// This must stay the path of the vendor's address, because one test compares image_url(), moved to
// the local server, with url().
const std::string folder = "/wsl/releases/noble/current/";
const std::string image = std::string(image_file_name);

std::string sha256_hex(std::string_view bytes) {
    platform::Hasher hasher(platform::HashAlgorithm::Sha256);
    hasher.update(bytes);
    return platform::to_hex(hasher.finish().value());
}

// Several reads' worth of bytes that are not all alike.
std::string image_bytes() {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 gen(7);
    // This is 307217 bytes. It must stay above the 200 KiB and 140 KiB at which routes below cut
    // or stall the body.
    std::string bytes(300 * 1024 + 17, '\0');
    for (char& c : bytes)
        c = static_cast<char>(gen());
    return bytes;
}

#ifndef _WIN32

// GoogleTest builds a new fixture for each test, so request counts, tuning and routes do not carry
// over from one test to the next.
class DownloadTest : public ::testing::Test {
  protected:
    DownloadTest() {
        // A proxy set on the developer's machine would take the requests away from the local
        // server. Both spellings are cleared because variable names are case-sensitive here.
        for (const char* name : {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy",
                                 "HTTP_PROXY", "http_proxy", "NO_PROXY", "no_proxy"})
            host.set_env(name, std::nullopt);
    }

    test::FakeHost host;
    test::HttpServer server;
    const std::string body = image_bytes();
    // Generous limits for tests that should not time out; the stall case lowers one of them.
    DownloadTuning tuning{5s, 5s};

    fs::path cached() const { return host.data_dir() / "cache" / image; }
    // Spelled out instead of calling partial_path(), so a change to that rule shows up in these
    // tests.
    fs::path partial() const { return host.data_dir() / "cache" / (image + ".part"); }
    std::string url() const { return server.url(folder + image); }
    int image_requests() const { return server.requests(folder + image); }

    // Publishes whatever digest it is given, true or not, which is how the mismatch case is made.
    void serve_sums(const std::string& digest) {
        server.serve(folder + "SHA256SUMS",
                     {200, digest + " *other.tar.gz\n" + digest + " *" + image + "\n"});
    }
    // An empty body stands for the usual image, so a caller can set just flags such as
    // send_length. The list holds the digest of `body` in either case, so a route with other bytes
    // would fail the checksum.
    void serve_image(test::HttpRoute route) {
        serve_sums(sha256_hex(body));
        if (route.body.empty())
            route.body = body;
        server.serve(folder + image, std::move(route));
    }
    Result<fs::path> fetch() { return cached_download(image, url(), tuning); }
    // The ASSERT leaves this helper but not the calling test. The last check rules out use where
    // something already stands under the cached name.
    void expect_failure(const Result<fs::path>& result, std::string_view reason_part) {
        ASSERT_FALSE(result.ok());
        const std::string prefix = image + ": download failed — ";
        EXPECT_TRUE(result.error().text().starts_with(prefix)) << result.error().text();
        EXPECT_NE(result.error().text().find(reason_part), std::string::npos)
            << result.error().text();
        EXPECT_FALSE(fs::exists(cached()));
    }
};

TEST_F(DownloadTest, FetchesOnceIntoTheCacheAndThenServesTheCachedFile) {
    for (bool with_length : {true, false}) {
        SCOPED_TRACE(with_length ? "with content-length" : "without content-length");
        // Without this the second round would be answered from the cache of the first.
        fs::remove_all(host.data_dir());
        test::HttpRoute route;
        route.send_length = with_length;
        serve_image(route);
        // The server's count runs on across both rounds, so each round compares differences.
        int before = server.total_requests();

        auto first = fetch();
        ASSERT_TRUE(first.ok()) << first.error().text();
        EXPECT_EQ(*first, cached());
        EXPECT_EQ(test::read_file(cached()), body);
        EXPECT_FALSE(fs::exists(partial()));
        EXPECT_EQ(server.total_requests() - before, 2) << "the checksum list and the image";

        auto second = fetch();
        ASSERT_TRUE(second.ok());
        EXPECT_EQ(*second, cached());
        EXPECT_EQ(server.total_requests() - before, 2) << "the cached file needs no request";
    }
}

TEST_F(DownloadTest, AnyRegularFileUnderTheCachedNameIsTakenAsItIs) {
    // Even an empty file is accepted without a checksum, so nothing unverified may ever be put
    // under this name.
    test::write_file(cached(), "");
    auto result = fetch();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(test::read_file(*result), "");
    EXPECT_EQ(server.total_requests(), 0);
}

TEST_F(DownloadTest, NotFoundNamesTheFileAndTheStatusAndCreatesNoPartialFile) {
    serve_sums(sha256_hex(body)); // the image itself is not served
    auto result = fetch();
    expect_failure(result, "404");
    EXPECT_EQ(result.error().kind(), Error::Kind::Process);
    EXPECT_FALSE(fs::exists(partial()));
}

TEST_F(DownloadTest, ABodyThatIsNotTheListedImageNeverEntersTheCache) {
    struct Case {
        const char* what;
        test::HttpRoute route;
        std::string sums_digest;
        const char* reason;
    };
    test::HttpRoute truncated;
    // The announced length is 307217 bytes but 204800 arrive, so the length check reports it
    // before any digest matters.
    truncated.cut_after = 200 * 1024;
    test::HttpRoute truncated_unknown_length; // only the checksum can tell
    truncated_unknown_length.send_length = false;
    truncated_unknown_length.cut_after = 1000;
    test::HttpRoute stalled;
    stalled.stall_after = 140 * 1024;
    const Case cases[] = {
        {"truncated body", truncated, sha256_hex(body), "bytes"},
        {"truncated without length", truncated_unknown_length, sha256_hex(body), "mismatch"},
        {"checksum mismatch", {}, sha256_hex("something else"), "mismatch"},
        {"stall", stalled, sha256_hex(body), "no data received for 300 ms"},
    };
    // The stall case waits out this limit, and its expected message quotes the value.
    tuning.stall_timeout = 300ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto route = c.route;
        route.body = body;
        // serve_image() would publish the true digest, so the route and the list are set
        // separately.
        server.serve(folder + image, route);
        serve_sums(c.sums_digest);

        auto result = fetch();

        expect_failure(result, c.reason);
        EXPECT_FALSE(fs::exists(partial())) << "a rejected body is removed";
    }
}

TEST_F(DownloadTest, TheChecksumListIsNeededBeforeTheImageIsRequested) {
    server.serve(folder + image, {200, body});
    expect_failure(fetch(), "SHA256SUMS: ");

    server.serve(folder + "SHA256SUMS", {200, sha256_hex(body) + "  another-image.tar.gz\n"});
    expect_failure(fetch(), "SHA256SUMS lists no checksum for " + image);

    // Covers both fetches above: neither a missing list nor one without the image's name leads to
    // an image request.
    EXPECT_EQ(image_requests(), 0);
}

TEST_F(DownloadTest, ALeftoverPartialFileIsOverwrittenFromTheStart) {
    // Longer than the image on purpose: if the file were not truncated, "x" bytes would remain
    // after byte 307217.
    test::write_file(partial(), std::string(500 * 1024, 'x'));
    serve_image({});
    ASSERT_TRUE(fetch().ok());
    EXPECT_EQ(test::read_file(cached()), body);
    EXPECT_FALSE(fs::exists(partial()));
}

TEST_F(DownloadTest, AFolderUnderTheCachedNameMakesTheFinalRenameFail) {
    // A folder is not a regular file, so it is no cache hit and the download runs; the rename of a
    // file onto it then fails.
    fs::create_directories(cached() / "inside");
    serve_image({});
    auto result = fetch();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), Error::Kind::Io);
    EXPECT_EQ(image_requests(), 1);
    EXPECT_EQ(test::read_file(partial()), body) << "the complete data stays in the partial file";
}

TEST_F(DownloadTest, ConnectionRefusedIsADownloadFailure) {
    std::string dead_url;
    {
        // The server takes a port and gives it up at the end of the block, so the address is well
        // formed but nobody listens.
        test::HttpServer gone;
        dead_url = gone.url(folder + image);
    }
    expect_failure(cached_download(image, dead_url, tuning), "SHA256SUMS: ");
}

TEST_F(DownloadTest, ImageUrlPointsAtTheVendorUnlessATestMovesIt) {
    EXPECT_EQ(image_url(), "https://cloud-images.ubuntu.com/wsl/releases/noble/current/"
                           "ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz");
    {
        // The redirection lasts as long as this object, hence the block; the check after it sees
        // the vendor's address again.
        ScopedImageServer moved(server.url());
        EXPECT_EQ(image_url(), url());
    }
    EXPECT_TRUE(image_url().starts_with("https://cloud-images.ubuntu.com/"));
}

#endif

TEST(DownloadRules, UsableContentLength) {
    // One leading plus is allowed. 18446744073709551615 is the largest 64-bit value, and one more
    // yields no length instead of wrapping to 0. A length of zero is treated as unknown, and
    // "1\xC2\xB2" is "1²", whose superscript is no digit.
    const std::pair<std::optional<std::string>, std::optional<std::uint64_t>> cases[] = {
        {"1234", 1234},
        {"+1234", 1234},
        {"18446744073709551615", 18446744073709551615ull},
        {std::nullopt, std::nullopt},
        {"0", std::nullopt},
        {"+0", std::nullopt},
        {"12a4", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"++12", std::nullopt},
        {"-12", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"12 ", std::nullopt},
        {"1\xC2\xB2", std::nullopt},
    };
    for (const auto& [header, expected] : cases)
        EXPECT_EQ(usable_content_length(header), expected) << header.value_or("<none>");
}

TEST(DownloadRules, PartialFileAndMessage) {
    EXPECT_EQ(partial_path(fs::path("cache") / image), fs::path("cache") / (image + ".part"));
    EXPECT_EQ(partial_path("cache/noext"), fs::path("cache/noext.part"));
    EXPECT_EQ(progress_message(fs::path("cache") / image), image);
    EXPECT_EQ(progress_message("cache/"), "");
    // The byte 0xFF cannot occur in UTF-8 and is replaced by U+FFFD, which is EF BF BD.
    EXPECT_EQ(progress_message("cache/bad\xFFname"), "bad\xEF\xBF\xBDname");
}

TEST(DownloadRules, ChecksumListLookup) {
    const std::string a(64, 'a');
    const std::string upper = "ABCDEF" + std::string(58, '0');
    // Mixes both line endings and both separators, " *" and two spaces. The "short" entry is not
    // 64 hex digits and so counts as not listed, and "first" must not match as a prefix.
    const std::string sums = a + " *first.tar.gz\r\n" + upper + "  second.tar.gz\n" +
                             "short *third.tar.gz\n" + a + " *first.tar.gz.part\n";
    EXPECT_EQ(listed_sha256(sums, "first.tar.gz"), a);
    EXPECT_EQ(listed_sha256(sums, "second.tar.gz"), "abcdef" + std::string(58, '0'));
    EXPECT_EQ(listed_sha256(sums, "third.tar.gz"), std::nullopt);
    EXPECT_EQ(listed_sha256(sums, "first"), std::nullopt);
    EXPECT_EQ(sums_url("https://h/wsl/a/b.tar.gz"), "https://h/wsl/a/SHA256SUMS");
    // The query has to go before the last slash is sought, or the slash in "?x=/y" would be taken
    // for the end of the folder.
    EXPECT_EQ(sums_url("https://h/a/b.tar.gz?x=/y"), "https://h/a/SHA256SUMS");
    EXPECT_EQ(url_file_name("https://h/a/b.tar.gz?x=1"), "b.tar.gz");
}

TEST(ProgressBar, TheBarLineFollowsItsTemplate) {
    // Half of 30 cells gives 15 "=", the arrow and 14 blanks. 512 KiB in 2 s is 256 KiB/s, which
    // leaves 2 s for the other half.
    EXPECT_EQ(bar_line("img.tar.gz", 512 * 1024, 1024 * 1024, 2s),
              "img.tar.gz [===============>              ] 512.00 KiB/1.00 MiB 256.00 KiB/s 2s");
    EXPECT_EQ(bar_cells(0, 100), ">" + std::string(29, ' '));
    // 99 % of 30 cells is 29.7, rounded down to 29, so the arrow stays until the transfer is
    // complete. More bytes than announced fill the bar and go no further.
    EXPECT_EQ(bar_cells(99, 100), std::string(29, '=') + ">");
    EXPECT_EQ(bar_cells(100, 100), std::string(30, '='));
    EXPECT_EQ(bar_cells(150, 100), std::string(30, '='));
    EXPECT_EQ(spinner_line("img", 0), "| img");
    EXPECT_EQ(spinner_line("img", 5), "/ img");

    const std::pair<std::uint64_t, const char*> sizes[] = {
        {0, "0 B"},         {1023, "1023 B"},      {1024, "1.00 KiB"},
        {1536, "1.50 KiB"}, {1048576, "1.00 MiB"}, {5368709120ull, "5.00 GiB"},
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(binary_bytes(bytes), text);
    EXPECT_EQ(eta_text(59s), "59s");
    EXPECT_EQ(eta_text(125s), "2m 05s");
    EXPECT_EQ(eta_text(3720s), "1h 02m");
}

TEST(ProgressBar, RedrawsAtMostTwentyTimesASecondAndClearsItsLine) {
    std::vector<std::string> writes;
    auto now = ProgressBar::Clock::time_point{};
    ProgressBar bar(
        "f", std::nullopt, [&](std::string_view text) { writes.emplace_back(text); },
        [&] { return now; });
    ASSERT_EQ(writes, std::vector<std::string>{"\r| f"}) << "drawn before the first byte";

    // The clock moves 100 ms in all. With at least 50 ms between redraws that makes two, and the
    // initial drawing is the third write.
    for (int i = 0; i < 100; ++i) {
        now += 1ms;
        bar.advance(10);
    }
    EXPECT_EQ(writes.size(), 3u) << "100 ms of small reads give two redraws";

    bar.finish_and_clear();
    // The spinner line is three characters wide, so three blanks cover it.
    EXPECT_EQ(writes.back(), "\r   \r");
    bar.advance(10);
    EXPECT_EQ(writes.size(), 4u) << "nothing after the line is cleared";
}

TEST(ProgressBar, AShorterLineBlanksTheRestOfTheLongerOne) {
    std::vector<std::string> writes;
    auto now = ProgressBar::Clock::time_point{};
    const std::uint64_t total = 10ull << 20;
    ProgressBar bar(
        "f", total, [&](std::string_view text) { writes.emplace_back(text); }, [&] { return now; });
    now += 1s;
    // 1024 bytes in 1 s leave 10484736 bytes, or 10239 s, which is 2h 50m. The clock moves a full
    // second before each call so that the redraw limit does not swallow it.
    bar.advance(1024); // a long time left: "... 2h 50m"
    now += 1s;
    bar.advance(total - 2048); // almost done: "... 0s"
    ASSERT_EQ(writes.size(), 3u);

    std::string longer = bar_line("f", 1024, total, 1s);
    std::string shorter = bar_line("f", total - 1024, total, 2s);
    ASSERT_LT(shorter.size(), longer.size());
    EXPECT_EQ(writes[1], "\r" + longer);
    // A carriage return does not erase, so the new line is padded with blanks to the length of the
    // old one.
    EXPECT_EQ(writes[2], "\r" + shorter + std::string(longer.size() - shorter.size(), ' '));

    bar.abandon();
    EXPECT_EQ(writes.back(), "\n") << "a failed transfer leaves its line and moves on";
}

} // namespace
} // namespace karv
