#include "core/config/wslconfig.hpp"

#include "core/lifecycle/file_io.hpp"
#include "core/platform/environment.hpp"
#include "core/platform/file_lock.hpp"
#include "core/report.hpp"
#include "core/settings/file_io.hpp"
#include "core/text/ascii.hpp"
#include "core/text/path_text.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>
#include <optional>

namespace karv {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The document and whether the file began with a UTF-8 byte-order mark, which a Windows editor
// may have put there and which a write gives back.
struct WslconfigFile {
    IniDocument doc;
    bool bom = false;
};

// The UTF-16 form of a file that Notepad or PowerShell saved as "Unicode": by its byte-order
// mark, or by a first character that is ASCII with a NUL beside it. Read as UTF-8 such a file
// would fault on its first line end for a reason that does not say what is wrong.
std::optional<std::string_view> utf16_form(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE"))
        return "UTF-16 LE";
    if (bytes.starts_with("\xFE\xFF"))
        return "UTF-16 BE";
    if (bytes.size() < 2)
        return std::nullopt;
    auto ascii = [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; };
    if (ascii(bytes[0]) && bytes[1] == '\0')
        return "UTF-16 LE";
    if (bytes[0] == '\0' && ascii(bytes[1]))
        return "UTF-16 BE";
    return std::nullopt;
}

// The document of the file; a missing file is an empty one.
Result<WslconfigFile> read_document(const FileText& file, const fs::path& path) {
    if (file.state == FileText::State::Missing)
        return WslconfigFile{};
    auto unusable = [&](const std::string& fault) {
        return error_message(fmt::format("{} cannot be used — {}", path_text(path), fault));
    };
    if (file.state == FileText::State::Unreadable)
        return unusable(file.reason);
    std::string_view text = file.bytes;
    if (auto form = utf16_form(text))
        return unusable(fmt::format("it is saved as {}, not UTF-8; save it as UTF-8", *form));
    WslconfigFile read;
    read.bom = text.starts_with(kUtf8Bom);
    if (read.bom)
        text.remove_prefix(kUtf8Bom.size());
    auto doc = parse_ini(text);
    if (!doc)
        return unusable(doc.error().text());
    read.doc = std::move(*doc);
    return read;
}

Result<WslconfigFile> read_wslconfig_file() {
    auto path = wslconfig_path();
    return read_document(read_whole_file(path), path);
}

Status write_wslconfig_file(const IniDocument& doc, bool bom) {
    fs::path path = wslconfig_path();
    KARV_TRY(
        write_file_atomically(path, (bom ? std::string(kUtf8Bom) : "") + ini_text(doc, "\r\n")));
    report_line(
        fmt::format("{} written — run `karv shutdown` for it to take effect", path_text(path)));
    return success();
}

// The lock lies in the download cache of the data folder, where create's name locks lie: no
// distribution can be named after that folder, so no distribution's folder can be the lock.
Result<platform::FileLock> lock_wslconfig() {
    auto cache = data_subdir({"cache"});
    if (!cache)
        return std::move(cache).error();
    return platform::FileLock::acquire(*cache / "wslconfig.lock");
}

} // namespace

fs::path wslconfig_path() {
    auto profile = platform::get_env("USERPROFILE");
    fs::path base = profile && !profile->empty() ? path_from_utf8(*profile) : fs::path(".");
    return base / ".wslconfig";
}

Result<IniDocument> read_wslconfig() {
    auto file = read_wslconfig_file();
    if (!file)
        return std::move(file).error();
    return std::move(file->doc);
}

std::string wslconfig_networking_mode() {
    auto doc = read_wslconfig();
    return text::lower(doc ? ini_get(*doc, "wsl2", "networkingMode", "nat") : "nat");
}

Status write_wslconfig(const IniDocument& doc) {
    return write_wslconfig_file(doc, false);
}

Status update_wslconfig(const std::function<void(IniDocument&)>& change) {
    auto lock = lock_wslconfig();
    if (!lock)
        return std::move(lock).error();
    auto file = read_wslconfig_file();
    if (!file)
        return std::move(file).error();
    change(file->doc);
    return write_wslconfig_file(file->doc, file->bom);
}

} // namespace karv
