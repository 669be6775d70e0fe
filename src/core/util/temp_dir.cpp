/*
 * Creates uniquely named folders and ties each one to a single owner. The create call finds the
 * temporary folder and leaves the rest to create_in, which tries random names until one is new. An
 * empty path_ means that nothing is owned; moves and remove leave it so, and the destructor then
 * does nothing.
 */
#include "core/util/temp_dir.hpp"

#include "core/lifecycle/file_io.hpp"

#include <random>
#include <string>
#include <system_error>

namespace karv {
namespace fs = std::filesystem;

namespace {

std::string random_suffix() {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix += alphabet[pick(generator)];
    return suffix;
}

} // namespace

Result<TempDir> TempDir::create(std::string_view prefix) {
    std::error_code ec;
    auto parent = fs::temp_directory_path(ec);
    if (ec)
        return io_error_from(ec);
    return create_in(parent, prefix);
}

Result<TempDir> TempDir::create_in(const fs::path& parent, std::string_view prefix) {
    // 62^6 names: a clash is rare, and every clash only costs one more try.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = parent / path_from_utf8(std::string(prefix) + random_suffix());
        std::error_code ec;
        // Gives false without an error when a folder of that name already exists, so only a folder
        // made here is ever owned and later deleted. A real error ends the loop at once.
        if (fs::create_directory(candidate, ec))
            return TempDir(candidate);
        if (ec)
            return io_error_on(candidate, ec);
    }
    return io_error_on(parent, std::make_error_code(std::errc::file_exists));
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) {
    // A moved-from path has no specified value; clearing it keeps two objects from removing the
    // same folder.
    other.path_.clear();
}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

TempDir::~TempDir() {
    remove();
}

void TempDir::remove() {
    if (path_.empty())
        return;
    std::error_code ec;
    fs::remove_all(path_, ec);
    path_.clear();
}

} // namespace karv
