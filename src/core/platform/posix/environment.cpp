#include "core/platform/environment.hpp"

#include <cstdlib>
#include <string>

extern char** environ;

namespace karv::platform {

std::optional<std::string> get_env(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

void set_env(std::string_view name, std::string_view value) {
    ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void unset_env(std::string_view name) {
    ::unsetenv(std::string(name).c_str());
}

EnvList current_environment() {
    EnvList list;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view pair(*entry);
        auto eq = pair.find('=');
        if (eq == std::string_view::npos || eq == 0)
            continue;
        list.emplace_back(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));
    }
    return list;
}

} // namespace karv::platform
