// The Settings page's form and a distribution's /etc/wsl.conf: read for editing, written back.

#include "core/config/wslconfig.hpp"
#include "core/text/ascii.hpp"
#include "gui/worker/executor.hpp"
#include "gui/worker/strict_reads.hpp"

#include <fmt/format.h>

namespace karv::gui {

namespace {

std::optional<std::string> trimmed_or_absent(std::string_view text) {
    auto trimmed = karv::text::trim(text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

} // namespace

// Under the lock of settings.json from the load to the save: forwards a command line saves
// meanwhile stay.
Result<Settings> save_proxy_settings(Proxy proxy) {
    Settings saved;
    KARV_TRY(update_settings([&](Settings& settings) {
        settings.proxy = std::move(proxy);
        saved = settings;
        return success();
    }));
    return saved;
}

Result<Events> read_settings_form() {
    // A .wslconfig that cannot be read fails the job: a form of defaults would be written back
    // over the user's file by the next save.
    auto doc = read_wslconfig();
    if (!doc)
        return std::move(doc).error();
    SettingsForm form;
    form.memory = ini_get(*doc, "wsl2", "memory", "");
    form.processors = ini_get(*doc, "wsl2", "processors", "");
    form.networking_mode = karv::text::lower(ini_get(*doc, "wsl2", "networkingMode", "nat"));
    form.proxy = load_settings().proxy;
    Events events;
    events.push_back(WorkerEvent{WorkerEvent::Settings{std::move(form)}});
    return events;
}

Result<Events> save_settings_form(const SettingsForm& form) {
    auto memory = trimmed_or_absent(form.memory);
    auto processors = trimmed_or_absent(form.processors);
    KARV_TRY(update_wslconfig([&](IniDocument& doc) {
        set_or_remove_key(doc, "wsl2", "memory", memory);
        set_or_remove_key(doc, "wsl2", "processors", processors);
        set_or_remove_key(doc, "wsl2", "networkingMode", form.networking_mode);
    }));
    auto saved = save_proxy_settings(form.proxy);
    if (!saved)
        return std::move(saved).error();
    return Events{};
}

Result<Events> read_wsl_conf_text(const std::string& name) {
    // A file that cannot be read fails the job: an editor opened on an empty text would replace
    // the real file with nothing at its first "Write".
    auto doc = read_wsl_conf_strict(name);
    if (!doc)
        return std::move(doc).error();
    // Line feeds, as the file is written inside the distribution: a carriage return would be a
    // character of its own in the editor.
    Events events;
    events.push_back(WorkerEvent{WorkerEvent::WslConf{name, ini_text(*doc, "\n")}});
    return events;
}

Result<Events> write_wsl_conf_text(const std::string& name, const std::string& text) {
    auto doc = parse_ini(text);
    if (!doc)
        return error_message(fmt::format("{}: the text is not valid INI — {} — nothing was written",
                                         name, doc.error().text()));
    KARV_TRY(write_wsl_conf(name, *doc));
    return Events{};
}

} // namespace karv::gui
