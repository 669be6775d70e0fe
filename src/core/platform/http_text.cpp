#include "core/platform/http.hpp"

#include <array>

namespace karv::platform {

Result<std::string> http_get_text(std::string_view url, const HttpOptions& options,
                                  std::size_t limit) {
    auto stream = HttpStream::open(url, options);
    if (!stream)
        return std::move(stream).error();
    std::string text;
    std::array<std::byte, 16 * 1024> buffer{};
    for (;;) {
        auto n = stream->read(buffer);
        if (!n)
            return std::move(n).error();
        if (*n == 0)
            return text;
        if (text.size() + *n > limit)
            return Error::process("the response is larger than expected");
        text.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
}

} // namespace karv::platform
