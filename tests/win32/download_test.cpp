// The image download through WinHTTP against a loopback server: a whole body lands under its
// name after the checksum check, and every broken transfer fails with the download message and
// leaves no partial file.

#include "core/download/tuning.hpp"
#include "core/platform/hash.hpp"
#include "core/platform/http.hpp"
#include "support/fake_host.hpp"
#include "support/http_server.hpp"
#include "win32_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace karv {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string sha256_hex(std::string_view bytes) {
    platform::Hasher hasher(platform::HashAlgorithm::Sha256);
    hasher.update(bytes);
    auto digest = hasher.finish();
    EXPECT_TRUE(digest.ok());
    return digest.ok() ? platform::to_hex(*digest) : "";
}

// Larger than the transfer's buffer, so the body arrives in several reads.
std::string large_body() {
    std::string body(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 131) ^ (i >> 9));
    return body;
}

class Win32Download : public ::testing::Test {
  protected:
    test::HttpServer server;
    TempDir scratch = win32_test::scratch_dir();
    const std::string body = large_body();
    const DownloadTuning quick{std::chrono::seconds(10), std::chrono::milliseconds(700)};

    fs::path destination() const { return scratch.path() / "image.tar.gz"; }
    void serve_sums(std::string_view digest) {
        server.serve("/d/SHA256SUMS", {.body = std::string(digest) + " *image.tar.gz\n"});
    }
    Status download() const {
        return download_file(server.url("/d/image.tar.gz"), destination(), quick);
    }
    void expect_failed(const Status& status, std::string_view reason_part) const {
        ASSERT_FALSE(status.ok());
        EXPECT_THAT(status.error().text(),
                    StartsWith("image.tar.gz: download failed \xE2\x80\x94 "));
        EXPECT_THAT(status.error().text(), HasSubstr(reason_part));
        EXPECT_FALSE(fs::exists(destination()));
        EXPECT_FALSE(fs::exists(scratch.path() / "image.tar.gz.part"));
    }
};

TEST_F(Win32Download, WholeBodiesLandUnderTheirName) {
    for (bool send_length : {true, false}) {
        serve_sums(sha256_hex(body));
        server.serve("/d/image.tar.gz", {.body = body, .send_length = send_length});
        auto status = download();
        ASSERT_TRUE(status.ok()) << status.error().text();
        EXPECT_TRUE(test::read_file(destination()) == body) << "content-length " << send_length;
        EXPECT_FALSE(fs::exists(scratch.path() / "image.tar.gz.part"));
        fs::remove(destination());
    }
}

TEST_F(Win32Download, ServerErrorsNameTheStatus) {
    serve_sums(sha256_hex(body));
    server.serve("/d/image.tar.gz", {.status = 404, .body = "not here"});
    expect_failed(download(), "404");
}

TEST_F(Win32Download, BrokenBodiesAreRejected) {
    serve_sums(sha256_hex(body));
    server.serve("/d/image.tar.gz", {.body = body, .cut_after = 100000});
    expect_failed(download(), "");

    server.serve("/d/image.tar.gz", {.body = body, .stall_after = 100000});
    expect_failed(download(), "");
}

TEST_F(Win32Download, ChecksumMismatchIsRejected) {
    serve_sums(sha256_hex("something else"));
    server.serve("/d/image.tar.gz", {.body = body});
    expect_failed(download(), "SHA-256 checksum mismatch");
}

TEST_F(Win32Download, NoServerAtTheAddress) {
    std::string url;
    {
        test::HttpServer gone;
        url = gone.url("/d/image.tar.gz");
    }
    expect_failed(download_file(url, destination(), quick), "SHA256SUMS");
}

TEST(Win32Http, ResponseHeadersAndBody) {
    test::HttpServer server;
    server.serve("/text", {.body = "hello\r\n"});
    auto stream = platform::HttpStream::open(server.url("/text"));
    ASSERT_TRUE(stream.ok()) << stream.error().text();
    EXPECT_EQ(stream->status(), 200u);
    EXPECT_EQ(stream->header("content-length"), std::optional<std::string>("7"));
    EXPECT_EQ(stream->header("CONTENT-TYPE"),
              std::optional<std::string>("application/octet-stream"));
    EXPECT_EQ(stream->header("x-not-sent"), std::nullopt);

    auto text = platform::http_get_text(server.url("/text"));
    ASSERT_TRUE(text.ok()) << text.error().text();
    EXPECT_EQ(*text, "hello\r\n");

    auto missing = platform::http_get_text(server.url("/missing"));
    ASSERT_FALSE(missing.ok());
    EXPECT_THAT(missing.error().text(), HasSubstr("404"));
}

} // namespace
} // namespace karv
