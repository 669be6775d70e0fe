// SHA-512 crypt as Ulrich Drepper published it ("Unix crypt using SHA-256 and SHA-512"), on the
// platform's SHA-512.

#include "core/crypto/sha512_crypt.hpp"

#include "core/platform/hash.hpp"

#include <algorithm>
#include <charconv>
#include <random>

namespace karv {

namespace {

constexpr std::string_view prefix = "$6$";
constexpr std::string_view rounds_prefix = "rounds=";
constexpr std::size_t salt_max = 16;
constexpr std::uint32_t rounds_min = 1000;
constexpr std::uint32_t rounds_max = 999999999;
constexpr std::string_view crypt_alphabet =
    "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The salt is a view into the setting text, so that text must outlive this object.
struct Setting {
    std::string_view salt;
    std::uint32_t rounds = sha512_crypt_default_rounds;
    bool rounds_given = false;
};

// "$6$rounds=10$abc" gives the salt "abc" and 1000 rounds, the lower limit. A rounds part without
// digits or without its closing "$" is not consumed and is read as salt: "rounds=x$abc" gives the
// salt "rounds=x".
Setting parse_setting(std::string_view setting) {
    Setting out;
    if (setting.starts_with(prefix))
        setting.remove_prefix(prefix.size());
    if (setting.starts_with(rounds_prefix)) {
        auto digits = setting.substr(rounds_prefix.size());
        unsigned long long n = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (ec != std::errc::invalid_argument && end != digits.data() &&
            end < digits.data() + digits.size() && *end == '$') {
            // On overflow from_chars moves past the digits but leaves n at 0, which the clamp
            // would turn into the minimum instead of the maximum.
            if (ec == std::errc::result_out_of_range)
                n = rounds_max;
            out.rounds = static_cast<std::uint32_t>(
                std::clamp<unsigned long long>(n, rounds_min, rounds_max));
            out.rounds_given = true;
            setting = std::string_view(end + 1, digits.data() + digits.size() - (end + 1));
        }
    }
    // Without a "$" find returns npos, so the 16-character limit decides.
    out.salt = setting.substr(0, std::min(setting.find('$'), salt_max));
    return out;
}

// `count` bytes of the digest repeated over and over.
std::string repeat_to(std::string_view digest, std::size_t count) {
    std::string out;
    out.reserve(count);
    while (out.size() + digest.size() <= count)
        out += digest;
    out += digest.substr(0, count - out.size());
    return out;
}

// One running hash with the algorithm fixed; add returns the object so that inputs chain in order.
// Each digest below starts from a new object.
class Digest {
  public:
    Digest() : hasher_(platform::HashAlgorithm::Sha512) {}
    Digest& add(std::string_view bytes) {
        hasher_.update(bytes);
        return *this;
    }
    Result<std::string> finish() { return hasher_.finish(); }

  private:
    platform::Hasher hasher_;
};

// The crypt alphabet's encoding of the final digest, in the byte order of the algorithm.
std::string encode(std::string_view digest) {
    static constexpr int order[][3] = {
        {0, 21, 42},  {22, 43, 1},  {44, 2, 23},  {3, 24, 45},  {25, 46, 4},  {47, 5, 26},
        {6, 27, 48},  {28, 49, 7},  {50, 8, 29},  {9, 30, 51},  {31, 52, 10}, {53, 11, 32},
        {12, 33, 54}, {34, 55, 13}, {56, 14, 35}, {15, 36, 57}, {37, 58, 16}, {59, 17, 38},
        {18, 39, 60}, {40, 61, 19}, {62, 20, 41}};
    // Where char is signed, a byte from 0x80 up would sign-extend and spill over the other two
    // bytes of the word, hence the step through unsigned char.
    auto byte = [&](int i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(digest[i]));
    };
    std::string out;
    // The lowest six bits go out first. Three bytes are 24 bits and fill four characters.
    auto put = [&](std::uint32_t w, int chars) {
        for (int i = 0; i < chars; ++i, w >>= 6)
            out += crypt_alphabet[w & 0x3F];
    };
    for (const auto& triple : order)
        put(byte(triple[0]) << 16 | byte(triple[1]) << 8 | byte(triple[2]), 4);
    // The 21 triples cover bytes 0 to 62 and give 84 characters; the last byte alone needs two
    // more, so the text has 86.
    put(byte(63), 2);
    return out;
}

} // namespace

Result<std::string> sha512_crypt(std::string_view key, std::string_view setting_text) {
    Setting setting = parse_setting(setting_text);
    std::string_view salt = setting.salt;

    auto alternate = Digest().add(key).add(salt).add(key).finish();
    if (!alternate)
        return std::move(alternate).error();

    Digest a;
    a.add(key).add(salt).add(repeat_to(*alternate, key.size()));
    // The bits of the key length, lowest first, choose what is added: a length of 5 (binary 101)
    // adds the digest, the key, then the digest. An empty key adds nothing.
    for (std::size_t n = key.size(); n > 0; n >>= 1)
        a.add((n & 1) ? std::string_view(*alternate) : key);
    auto intermediate = a.finish();
    if (!intermediate)
        return std::move(intermediate).error();

    Digest dp;
    // The whole key is added once for each of its bytes, so the work grows with the square of its
    // length. The digest is then stretched or cut to the key's length.
    for (std::size_t i = 0; i < key.size(); ++i)
        dp.add(key);
    auto dp_digest = dp.finish();
    if (!dp_digest)
        return std::move(dp_digest).error();
    std::string p = repeat_to(*dp_digest, key.size());

    Digest ds;
    // The first intermediate byte sets the count, from 16 to 271 repeats. It must be read before
    // the intermediate digest is moved into c below.
    for (unsigned i = 0; i < 16u + static_cast<unsigned char>((*intermediate)[0]); ++i)
        ds.add(salt);
    auto ds_digest = ds.finish();
    if (!ds_digest)
        return std::move(ds_digest).error();
    std::string s = repeat_to(*ds_digest, salt.size());

    std::string c = std::move(*intermediate);
    // Rounds count from 0, and the order of the parts matters: round 0 hashes c, p and round 1
    // hashes p, s, p, c. Each round's digest becomes the next round's c.
    for (std::uint32_t round = 0; round < setting.rounds; ++round) {
        Digest d;
        d.add((round & 1) ? std::string_view(p) : std::string_view(c));
        if (round % 3)
            d.add(s);
        if (round % 7)
            d.add(p);
        d.add((round & 1) ? std::string_view(c) : std::string_view(p));
        auto next = d.finish();
        if (!next)
            return std::move(next).error();
        c = std::move(*next);
    }

    std::string out(prefix);
    // The clamped count is written, not the one asked for, so the result can itself serve as the
    // setting that reproduces the hash from the same key.
    if (setting.rounds_given)
        out += std::string(rounds_prefix) + std::to_string(setting.rounds) + "$";
    out += salt;
    out += '$';
    out += encode(c);
    return out;
}

std::string random_crypt_salt() {
    std::random_device random;
    std::string salt;
    // Four draws fill the salt: three give five characters each and the last gives one.
    while (salt.size() < salt_max) {
        auto word = random();
        // Each 32-bit draw yields five 6-bit characters; 64 divides 2^6 evenly, so no bias.
        for (int i = 0; i < 5 && salt.size() < salt_max; ++i, word >>= 6)
            salt += crypt_alphabet[word & 0x3F];
    }
    return salt;
}

Result<std::string> hash_password(std::string_view password) {
    // The temporary setting string lives until the call has returned, so the salt view into it
    // stays valid throughout.
    return sha512_crypt(password, std::string(prefix) + random_crypt_salt());
}

} // namespace karv
