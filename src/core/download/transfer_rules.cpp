/*
 * Turns headers, paths, URLs and checksum lists into the pieces a download needs, without touching
 * network or disk. sums_url and url_file_name split the same URL: one gives the list to fetch, the
 * other the name listed_sha256 looks for in it. Input that does not fit gives an empty optional or
 * a skipped line, not an error.
 */
#include "core/download/transfer_rules.hpp"

#include "core/platform/utf16_text.hpp"
#include "core/text/path_text.hpp"

#include <charconv>

namespace karv {

std::optional<std::uint64_t> usable_content_length(const std::optional<std::string>& header) {
    if (!header)
        return std::nullopt;
    std::string_view text = *header;
    for (char c : text)
        if (c < 0x21 || c > 0x7E)
            return std::nullopt;
    // from_chars accepts no leading plus, so one is removed here; a second fails the digit check
    // below.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number beyond 64 bits sets ec and is refused.
    if (ec != std::errc() || end != text.data() + text.size() || value == 0)
        return std::nullopt;
    return value;
}

std::filesystem::path partial_path(const std::filesystem::path& destination) {
    auto path = destination;
    path += ".part";
    return path;
}

std::string progress_message(const std::filesystem::path& destination) {
    // A lone surrogate (Windows allows them in file names) is shown as U+FFFD.
    return platform::replace_invalid_utf8(path_text(destination.filename()));
}

namespace {

// Cut first, because a slash inside the query would otherwise pass for the last one of the path.
std::string_view without_query(std::string_view url) {
    return url.substr(0, url.find_first_of("?#"));
}

// One character that is not hex empties the result, which then fails the length check in
// listed_sha256.
std::string lower_hex(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
        out += c;
    }
    return out;
}

} // namespace

std::string sums_url(std::string_view url) {
    auto path = without_query(url);
    return std::string(path.substr(0, path.rfind('/') + 1)) + "SHA256SUMS";
}

std::string url_file_name(std::string_view url) {
    auto path = without_query(url);
    // Without a slash, npos + 1 wraps to 0 and the whole text is the name.
    return std::string(path.substr(path.rfind('/') + 1));
}

std::optional<std::string> listed_sha256(std::string_view sums, std::string_view file_name) {
    while (!sums.empty()) {
        auto end = sums.find('\n');
        std::string_view line = sums.substr(0, end);
        // A last line without a line feed is still read, and the emptied view then ends the loop.
        sums = end == std::string_view::npos ? std::string_view() : sums.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        auto space = line.find(' ');
        if (space == std::string_view::npos)
            continue;
        std::string digest = lower_hex(line.substr(0, space));
        std::string_view name = line.substr(space + 1);
        if (name.starts_with(' ') || name.starts_with('*'))
            name.remove_prefix(1);
        if (digest.size() == 64 && name == file_name)
            return digest;
    }
    return std::nullopt;
}

} // namespace karv
