#include "core/platform/hash.hpp"

#include <openssl/evp.h>

#include <fstream>
#include <vector>

namespace karv::platform {

struct Hasher::Impl {
    EVP_MD_CTX* context = nullptr;
    bool failed = false;
    ~Impl() { EVP_MD_CTX_free(context); }
};

Hasher::Hasher(HashAlgorithm algorithm) : impl_(std::make_unique<Impl>()) {
    impl_->context = EVP_MD_CTX_new();
    const EVP_MD* md = algorithm == HashAlgorithm::Sha256 ? EVP_sha256() : EVP_sha512();
    impl_->failed = !impl_->context || EVP_DigestInit_ex(impl_->context, md, nullptr) != 1;
}

Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;
Hasher::~Hasher() = default;

void Hasher::update(std::span<const std::uint8_t> bytes) {
    if (impl_->failed || bytes.empty())
        return;
    if (EVP_DigestUpdate(impl_->context, bytes.data(), bytes.size()) != 1)
        impl_->failed = true;
}

void Hasher::update(std::string_view bytes) {
    update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<std::string> Hasher::finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (impl_->failed || EVP_DigestFinal_ex(impl_->context, digest, &size) != 1) {
        impl_->failed = true;
        return Error::io("the hash function of the crypto library failed");
    }
    impl_->failed = true; // used up
    return std::string(reinterpret_cast<const char*>(digest), size);
}

} // namespace karv::platform
