#include "core/lifecycle/file_io.hpp"

#include "core/text/unicode.hpp"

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

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
    // Through WTF-8 by hand: the library's own conversion throws on a lone surrogate, which
    // Windows allows in file names.
    const std::wstring& wide = path.native();
    return unicode::utf8_from_utf16(std::u16string(wide.begin(), wide.end()), true);
#else
    return path.native();
#endif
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
