#include "core/platform/hash.hpp"

#include <windows.h>
// after windows.h, which it needs
#include <bcrypt.h>

#include <vector>

namespace karv::platform {

struct Hasher::Impl {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ULONG digest_size = 0;
    bool failed = false;
    ~Impl() {
        if (hash)
            BCryptDestroyHash(hash);
        if (algorithm)
            BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

namespace {

bool succeeded(NTSTATUS status) {
    return status >= 0;
}

} // namespace

Hasher::Hasher(HashAlgorithm algorithm) : impl_(std::make_unique<Impl>()) {
    const wchar_t* id =
        algorithm == HashAlgorithm::Sha256 ? BCRYPT_SHA256_ALGORITHM : BCRYPT_SHA512_ALGORITHM;
    ULONG written = 0;
    impl_->failed =
        !succeeded(BCryptOpenAlgorithmProvider(&impl_->algorithm, id, nullptr, 0)) ||
        !succeeded(BCryptGetProperty(impl_->algorithm, BCRYPT_HASH_LENGTH,
                                     reinterpret_cast<PUCHAR>(&impl_->digest_size),
                                     sizeof impl_->digest_size, &written, 0)) ||
        !succeeded(BCryptCreateHash(impl_->algorithm, &impl_->hash, nullptr, 0, nullptr, 0, 0));
}

Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;
Hasher::~Hasher() = default;

void Hasher::update(std::span<const std::uint8_t> bytes) {
    while (!impl_->failed && !bytes.empty()) {
        ULONG piece = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!succeeded(BCryptHashData(impl_->hash, const_cast<PUCHAR>(bytes.data()), piece, 0)))
            impl_->failed = true;
        bytes = bytes.subspan(piece);
    }
}

void Hasher::update(std::string_view bytes) {
    update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<std::string> Hasher::finish() {
    if (impl_->failed)
        return Error::io("the hash function of the crypto library failed");
    std::string digest(impl_->digest_size, '\0');
    bool ok = succeeded(BCryptFinishHash(impl_->hash, reinterpret_cast<PUCHAR>(digest.data()),
                                         impl_->digest_size, 0));
    impl_->failed = true; // used up
    if (!ok)
        return Error::io("the hash function of the crypto library failed");
    return digest;
}

} // namespace karv::platform
