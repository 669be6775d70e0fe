#include "core/platform/http_head.hpp"

#include "core/text/ascii.hpp"

#include <fmt/format.h>

namespace karv::platform {

void add_header_line(HttpHeaders& headers, std::string_view line) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    headers.emplace_back(text::lower(text::trim(line.substr(0, colon))),
                         std::string(text::trim(line.substr(colon + 1))));
}

std::optional<std::string> find_header(const HttpHeaders& headers, std::string_view name) {
    auto wanted = text::lower(name);
    for (const auto& [key, value] : headers)
        if (key == wanted)
            return value;
    return std::nullopt;
}

Error stall_error(std::chrono::milliseconds wait) {
    if (wait.count() % 1000 == 0)
        return Error::process(fmt::format("no data received for {} seconds", wait.count() / 1000));
    return Error::process(fmt::format("no data received for {} ms", wait.count()));
}

} // namespace karv::platform
