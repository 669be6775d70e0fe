// The parts of hashing that do not depend on the crypto library.

#include "core/platform/hash.hpp"
#include "core/text/path_text.hpp"

#include <fstream>
#include <vector>

namespace karv::platform {
namespace {

std::string file_name_text(const std::filesystem::path& path) {
    return path_text(path.filename());
}

} // namespace

Result<Sha512Digest> sha512(std::string_view bytes) {
    Hasher hasher(HashAlgorithm::Sha512);
    hasher.update(bytes);
    auto digest = hasher.finish();
    if (!digest)
        return std::move(digest).error();
    Sha512Digest out{};
    if (digest->size() != out.size())
        return Error::io("the hash function of the crypto library failed");
    std::copy(digest->begin(), digest->end(), out.begin());
    return out;
}

Result<std::string> sha256_file_hex(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Error::io("cannot open " + file_name_text(path) + " for hashing");
    Hasher hasher(HashAlgorithm::Sha256);
    std::vector<char> buffer(128 * 1024);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        hasher.update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (in.bad())
        return Error::io("cannot read " + file_name_text(path) + " for hashing");
    auto digest = hasher.finish();
    if (!digest)
        return std::move(digest).error();
    return to_hex(*digest);
}

std::string to_hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace karv::platform
