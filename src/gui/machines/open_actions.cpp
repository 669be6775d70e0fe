#include "core/open/open.hpp"
#include "core/settings/proxy.hpp"
#include "core/settings/settings.hpp"
#include "gui/machines/machine_actions.hpp"

namespace karv::gui {

Status open_files_action(std::string_view name) {
    return open_in_explorer(name, "");
}

Status open_code_action(std::string_view name) {
    return open_in_code(name, start_directory(name));
}

// One read of the settings gives both the start directory and the proxy.
Status open_terminal_action(std::string_view name) {
    Settings settings = load_settings();
    auto saved = settings.directories.find(std::string(name));
    std::string directory = saved != settings.directories.end() ? saved->second : "~";
    return open_terminal(name, directory, proxy_environment(settings));
}

} // namespace karv::gui
