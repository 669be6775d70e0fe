#pragma once
// The root file system image: fetched once over HTTPS into the download cache of the data
// folder, checked against the server's SHA256SUMS, and reused from the cache afterwards.

#include "core/error.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace karv {

// The image that creating a distribution imports.
inline constexpr std::string_view image_file_name = "ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz";
inline constexpr std::string_view image_path =
    "/wsl/releases/noble/current/ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz";
// The image's full URL on the vendor's cloud-image server.
std::string image_url();

// The path of the named file in the cache folder, downloaded from the URL first when it is not
// there yet.
Result<std::filesystem::path> cached_download(std::string_view file_name, std::string_view url);
// Streams the URL into the destination (through "<destination>.part"), with a progress bar on a
// terminal's standard error, after checking it against the SHA256SUMS of the URL's folder.
Status download_file(std::string_view url, const std::filesystem::path& destination);

} // namespace karv
