#pragma once
// The small rules of a download: the usable content-length, the partial file's name, the
// progress message, and the checksum list of the server's folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace karv {

// The header's value as a byte count: visible ASCII, an unsigned 64-bit decimal number with at
// most one leading "+", and not 0. None otherwise.
std::optional<std::uint64_t> usable_content_length(const std::optional<std::string>& header);
// The destination with ".part" added behind its whole file name.
std::filesystem::path partial_path(const std::filesystem::path& destination);
// The destination's final component as UTF-8 text (invalid characters replaced); empty when the
// path has none.
std::string progress_message(const std::filesystem::path& destination);

// The URL of the checksum list beside a file URL: its folder followed by "SHA256SUMS".
std::string sums_url(std::string_view url);
// The last path segment of a URL (without query or fragment).
std::string url_file_name(std::string_view url);
// The lower-case SHA-256 hex that a SHA256SUMS text lists for the file name ("<hex>  name" or
// "<hex> *name"); none when it lists none.
std::optional<std::string> listed_sha256(std::string_view sums, std::string_view file_name);

} // namespace karv
