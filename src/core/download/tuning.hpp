#pragma once
// Test seams of the download: the server the image URL points at and the transfer's time
// limits. The product never changes them; tests do, to reach a loopback server quickly.

#include "core/download/download.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace karv {

struct DownloadTuning {
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(60)};
    std::chrono::milliseconds stall_timeout{std::chrono::seconds(60)};
};

Result<std::filesystem::path> cached_download(std::string_view file_name, std::string_view url,
                                              const DownloadTuning& tuning);
Status download_file(std::string_view url, const std::filesystem::path& destination,
                     const DownloadTuning& tuning);

// While alive, image_url() points at another server ("http://127.0.0.1:port"), for tests that
// run a creation in this process.
class ScopedImageServer {
  public:
    explicit ScopedImageServer(std::string base_url);
    ~ScopedImageServer();
    ScopedImageServer(const ScopedImageServer&) = delete;
    ScopedImageServer& operator=(const ScopedImageServer&) = delete;

  private:
    std::optional<std::string> previous_;
};

} // namespace karv
