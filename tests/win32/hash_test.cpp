// SHA-256 and SHA-512 through CNG (BCrypt), against the published test vectors.

#include "core/platform/hash.hpp"
#include "support/fake_host.hpp"
#include "win32_support.hpp"

#include <gtest/gtest.h>

namespace karv::platform {
namespace {

// Feeds text to the hasher piece by piece and compares the hex digest with fixed values, so that
// the way input is split is shown not to matter. A failed finish is recorded as a test failure and
// yields an empty string, which matches no expected digest. The one-call and whole-file forms are
// held to the same standard.
std::string digest_hex(HashAlgorithm algorithm, std::initializer_list<std::string_view> pieces) {
    Hasher hasher(algorithm);
    for (auto piece : pieces)
        hasher.update(piece);
    auto digest = hasher.finish();
    EXPECT_TRUE(digest.ok()) << digest.error().text();
    return digest.ok() ? to_hex(*digest) : "";
}

TEST(Win32Hash, KnownDigestsInOneOrManyPieces) {
    // These 56 bytes leave no room in a 64-byte block for SHA-256's padding, which needs at least
    // 9 more, so a second block is processed.
    const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(digest_hex(HashAlgorithm::Sha256, {""}),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digest_hex(HashAlgorithm::Sha256, {"abc"}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The empty piece in the middle must neither end the input nor alter the digest.
    EXPECT_EQ(digest_hex(HashAlgorithm::Sha256, {"a", "", "b", "c"}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(digest_hex(HashAlgorithm::Sha256, {two_blocks.substr(0, 13), two_blocks.substr(13)}),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(digest_hex(HashAlgorithm::Sha512, {"abc"}),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");

    auto direct = sha512("abc");
    ASSERT_TRUE(direct.ok());
    // The raw digest bytes are viewed as characters with an explicit size, because a digest may
    // contain zero bytes.
    EXPECT_EQ(to_hex({reinterpret_cast<const char*>(direct->data()), direct->size()}),
              digest_hex(HashAlgorithm::Sha512, {"abc"}));
}

TEST(Win32Hash, FileDigestReadsTheWholeFile) {
    auto scratch = win32_test::scratch_dir();
    // One million "a": larger than any read buffer, a published vector.
    test::write_file(scratch.path() / "image.tar.gz", std::string(1000000, 'a'));
    auto digest = sha256_file_hex(scratch.path() / "image.tar.gz");
    ASSERT_TRUE(digest.ok()) << digest.error().text();
    EXPECT_EQ(*digest, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");

    // A file that cannot be opened gives an error, not the digest of empty input.
    EXPECT_FALSE(sha256_file_hex(scratch.path() / "missing").ok());
}

} // namespace
} // namespace karv::platform
