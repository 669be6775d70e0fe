#include "core/config/wslconfig.hpp"

#include "core/lifecycle/file_io.hpp"
#include "core/platform/environment.hpp"
#include "core/report.hpp"
#include "core/settings/file_io.hpp"
#include "core/text/path_text.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace karv {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The document of the file; a missing file is an empty one.
Result<IniDocument> read_document(const FileText& file, const fs::path& path) {
    if (file.state == FileText::State::Missing)
        return IniDocument{};
    auto unusable = [&](const std::string& fault) {
        return error_message(fmt::format("{} cannot be used — {}", path_text(path), fault));
    };
    if (file.state == FileText::State::Unreadable)
        return unusable(file.reason);
    std::string_view text = file.bytes;
    // Windows editors may save the file with a byte-order mark; it is not part of the text.
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        text.remove_prefix(kUtf8Bom.size());
    auto doc = parse_ini(text);
    if (!doc)
        return unusable(doc.error().text());
    return doc;
}

} // namespace

fs::path wslconfig_path() {
    auto profile = platform::get_env("USERPROFILE");
    fs::path base = profile && !profile->empty() ? path_from_utf8(*profile) : fs::path(".");
    return base / ".wslconfig";
}

Result<IniDocument> read_wslconfig() {
    auto path = wslconfig_path();
    return read_document(read_whole_file(path), path);
}

std::string wslconfig_networking_mode() {
    auto doc = read_wslconfig();
    std::string mode = doc ? ini_get(*doc, "wsl2", "networkingMode", "nat") : "nat";
    std::transform(mode.begin(), mode.end(), mode.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return mode;
}

Status write_wslconfig(const IniDocument& doc) {
    fs::path path = wslconfig_path();
    KARV_TRY(write_file_atomically(path, ini_text(doc, "\r\n")));
    report_line(
        fmt::format("{} written — run `karv shutdown` for it to take effect", path_text(path)));
    return success();
}

Status update_wslconfig(const std::function<void(IniDocument&)>& change) {
    auto lock = lock_for_update(wslconfig_path());
    if (!lock)
        return std::move(lock).error();
    auto doc = read_wslconfig();
    if (!doc)
        return std::move(doc).error();
    change(*doc);
    return write_wslconfig(*doc);
}

} // namespace karv
