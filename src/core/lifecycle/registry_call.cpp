#include "core/lifecycle/lifecycle.hpp"

#include "core/registry/registry.hpp"

namespace karv {

Status registry_call_text(std::string_view name, std::uint32_t uid) {
    auto written = write_default_uid(name, uid);
    if (!written.ok())
        return error_message(written.error().text());
    return success();
}

} // namespace karv
