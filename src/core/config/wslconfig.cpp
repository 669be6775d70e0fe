#include "core/config/wslconfig.hpp"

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

// The document of the file, or none when the file exists but cannot be used.
std::optional<IniDocument> read_document(const FileText& file) {
    if (file.state == FileText::State::Missing)
        return IniDocument{};
    if (file.state == FileText::State::Unreadable)
        return std::nullopt;
    std::string_view text = file.bytes;
    // Windows editors may save the file with a byte-order mark; it is not part of the text.
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        text.remove_prefix(kUtf8Bom.size());
    return parse_ini(text);
}

} // namespace

fs::path wslconfig_path() {
    auto profile = platform::get_env("USERPROFILE");
    fs::path base = profile && !profile->empty() ? path_from_utf8(*profile) : fs::path(".");
    return base / ".wslconfig";
}

IniDocument read_wslconfig() {
    return read_document(read_whole_file(wslconfig_path())).value_or(IniDocument{});
}

std::string wslconfig_networking_mode() {
    std::string mode = ini_get(read_wslconfig(), "wsl2", "networkingMode", "nat");
    std::transform(mode.begin(), mode.end(), mode.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return mode;
}

Status write_wslconfig(const IniDocument& doc) {
    fs::path path = wslconfig_path();
    FileText current = read_whole_file(path);
    if (current.state != FileText::State::Missing && !read_document(current))
        KARV_TRY(set_aside_invalid(path));
    KARV_TRY(write_file_atomically(path, ini_text(doc, "\r\n")));
    report_line(
        fmt::format("{} written — run `karv shutdown` for it to take effect", path_text(path)));
    return success();
}

} // namespace karv
