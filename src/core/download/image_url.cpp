/*
 * Joins a base server and image_path into the image's URL, with a process-wide override taking the
 * default server's place while one is set.
 */
#include "core/download/download.hpp"

#include "core/download/tuning.hpp"

namespace karv {

namespace {

constexpr std::string_view image_server = "https://cloud-images.ubuntu.com";

std::optional<std::string>& server_override() {
    static std::optional<std::string> value;
    return value;
}

} // namespace

std::string image_url() {
    std::string base = server_override().value_or(std::string(image_server));
    return base + std::string(image_path);
}

// The replaced value is kept, so nested scopes must end in reverse order.
ScopedImageServer::ScopedImageServer(std::string base_url) : previous_(server_override()) {
    server_override() = std::move(base_url);
}

ScopedImageServer::~ScopedImageServer() {
    server_override() = previous_;
}

} // namespace karv
