#pragma once
// SHA-256 and SHA-512 through the platform's crypto library (OpenSSL libcrypto on posix, CNG on
// Windows).

#include "core/error.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace karv::platform {

enum class HashAlgorithm { Sha256, Sha512 };

// An incremental digest. A failure of the crypto library is kept and reported by finish().
class Hasher {
  public:
    explicit Hasher(HashAlgorithm algorithm);
    Hasher(Hasher&&) noexcept;
    Hasher& operator=(Hasher&&) noexcept;
    ~Hasher();

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view bytes);
    // The digest (32 or 64 bytes); the hasher is used up.
    Result<std::string> finish();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

using Sha512Digest = std::array<std::uint8_t, 64>;

// The SHA-512 digest of the bytes.
Result<Sha512Digest> sha512(std::string_view bytes);
// The SHA-256 digest of a file's contents as 64 lower-case hex digits.
Result<std::string> sha256_file_hex(const std::filesystem::path& path);
// Lower-case hex of raw bytes.
std::string to_hex(std::string_view bytes);

} // namespace karv::platform
