/*
 * Checks password hashing in the "$6$" text format of SHA-512 crypt. sha512_crypt takes the
 * password and a setting, which names the salt and optionally the rounds, and returns the setting
 * in its effective form followed by the hash. hash_password supplies a fresh random salt itself.
 * To verify a password, it is hashed with the stored text as the setting and the two texts are
 * compared.
 */
#include "core/crypto/sha512_crypt.hpp"

#include <gtest/gtest.h>

#include <set>

namespace karv {
namespace {

// The test vectors of the published SHA-crypt specification (SHA-512 part).
TEST(Sha512Crypt, MatchesThePublishedVectors) {
    struct Vector {
        const char* setting;
        const char* key;
        const char* expected;
    };
    // The expected texts also show how a setting is corrected. A salt is cut to 16 characters, so
    // "saltstringsaltstring" becomes "saltstringsaltst", and rounds=10 is raised to 1000. The
    // rounds appear in the result only if the setting names them, even when it names 5000.
    const Vector vectors[] = {
        {"$6$saltstring", "Hello world!",
         "$6$saltstring$svn8UoSVapNtMuq1ukKS4tPQd8iKwSMHWjl/"
         "O817G3uBnIFNjnQJuesI68u4OTLiBFdcbYEdFCoEOfaS35inz1"},
        {"$6$rounds=10000$saltstringsaltstring", "Hello world!",
         "$6$rounds=10000$saltstringsaltst$OW1/O6BYHV6BcXZu8QVeXbDWra3Oeqh0sbHbbMCVNSnCM/"
         "UrjmM0Dp8vOuZeHBy/YTBmSK6H9qs/y3RnOaw5v."},
        {"$6$rounds=5000$toolongsaltstring", "This is just a test",
         "$6$rounds=5000$toolongsaltstrin$lQ8jolhgVRVhY4b5pZKaysCLi0QBxGoNeKQzQ3glMhwllF7oGDZxUhx1y"
         "xdYcz/e1JSbq3y6JMxxl8audkUEm0"},
        {"$6$rounds=1400$anotherlongsaltstring",
         "a very much longer text to encrypt.  This one even stretches over morethan one line.",
         "$6$rounds=1400$anotherlongsalts$POfYwTEok97VWcjxIiSOjiykti.o/pQs.wPvMxQ6Fm7I6IoYN3CmLs66x"
         "9t0oSwbtEW7o7UmJEiDwGqd8p4ur1"},
        {"$6$rounds=77777$short", "we have a short salt string but not a short password",
         "$6$rounds=77777$short$WuQyW2YR.hBNpjjRhpYD/ifIw05xdfeEyQoMxIXbkvr0gge1a1x3yRULJ5CCaUeOxFm"
         "tlcGZelFl5CxtgfiAc0"},
        {"$6$rounds=123456$asaltof16chars..", "a short string",
         "$6$rounds=123456$asaltof16chars..$BtCwjqMJGx5hrJhZywWvt0RLE8uZ4oPwcelCjmw2kSYu.Ec6ycULevo"
         "BK25fs2xXgMNrCzIMVcgEJAstJeonj1"},
        {"$6$rounds=10$roundstoolow", "the minimum number is still observed",
         "$6$rounds=1000$roundstoolow$kUMsbe306n21p9R.FRkW3IGn.S9NPN0x50YhH1xhLsPuWGsUSklZt58jaTfF4"
         "ZEQpyUNGc0dqbpBYYBaHHrsX."},
    };
    for (const auto& v : vectors) {
        auto hash = sha512_crypt(v.key, v.setting);
        ASSERT_TRUE(hash.ok()) << v.setting;
        EXPECT_EQ(*hash, v.expected) << v.setting;
    }
}

TEST(Sha512Crypt, AFullHashIsItsOwnSetting) {
    // Verification hashes the password again with the stored text as the setting.
    const char* stored =
        "$6$saltstring$svn8UoSVapNtMuq1ukKS4tPQd8iKwSMHWjl/O817G3uBnIFNjnQJuesI68u4"
        "OTLiBFdcbYEdFCoEOfaS35inz1";
    // The salt ends at the next dollar sign, so the old hash behind it has no influence on the new
    // one.
    EXPECT_EQ(sha512_crypt("Hello world!", stored).value(), stored);
}

TEST(Sha512Crypt, SaltsAreSixteenCryptCharactersAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        auto salt = random_crypt_salt();
        EXPECT_EQ(salt.size(), 16u);
        EXPECT_EQ(salt.find_first_not_of("./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "abcdefghijklmnopqrstuvwxyz"),
                  std::string::npos)
            << salt;
        seen.insert(salt);
    }
    // A set drops duplicates, so a size of 20 means that no salt came twice.
    EXPECT_EQ(seen.size(), 20u);
}

TEST(Sha512Crypt, HashPasswordVerifiesAndNeverRepeats) {
    auto first = hash_password("s3cret pass");
    auto second = hash_password("s3cret pass");
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(first->starts_with("$6$"));
    // Three characters for "$6$", 16 for the salt, one dollar sign and 86 for the hash: 512 bits
    // at six per character need 85.3, rounded up.
    EXPECT_EQ(first->size(), 3u + 16 + 1 + 86);
    EXPECT_EQ(sha512_crypt("s3cret pass", *first).value(), *first);
    // One letter in another case, under the same salt, has to give a different text.
    EXPECT_NE(sha512_crypt("s3cret pasS", *first).value(), *first);
}

} // namespace
} // namespace karv
