#include "core/lifecycle/file_io.hpp"

#include <cerrno>
#include <fmt/format.h>
#include <fstream>

namespace karv {

Error io_error_from(const std::error_code& ec) {
    // errno values (generic category) are worded by the C library; system codes by the system.
    if (ec.category() == std::generic_category())
        return Error::io(fmt::format("{} (os error {})", ec.message(), ec.value()));
    return io_error(ec.value());
}

Error io_error_on(const std::filesystem::path& path, const std::error_code& ec) {
    return Error::io(fmt::format("{}: {}", path_text(path), io_error_from(ec).text()));
}

Status write_file_bytes(const std::filesystem::path& path, std::string_view bytes) {
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file)
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (file)
        file.close();
    if (file)
        return success();
    int code = errno != 0 ? errno : EIO;
    return io_error_on(path, std::error_code(code, std::generic_category()));
}

} // namespace karv
