// The Settings page's form and a distribution's /etc/wsl.conf: read for editing, written back.

#include "core/config/wslconfig.hpp"
#include "core/report.hpp"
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

// What the page must hear of the password: that the store holds its password again, or that
// a cleared Password field did not remove the stored one.
Events password_events(const Proxy& sent, const PasswordSave& saved) {
    Events events;
    if (saved.kind == PasswordSave::Kind::Stored && sent.password_unread)
        events.push_back(WorkerEvent{WorkerEvent::PasswordStored{}});
    if (saved.kind == PasswordSave::Kind::KeptUnreadable) {
        report_line(fmt::format("the Password field is empty, but the stored password could not "
                                "be read and was kept — {}",
                                saved.reason));
        events.push_back(WorkerEvent{WorkerEvent::Progress{
            fmt::format("{}: done, but the stored password could not be read and was kept",
                        job_label(Job{Job::SaveSettings{}}))}});
    }
    return events;
}

} // namespace

// Under the lock of settings.json from the load to the save: forwards a command line saves
// meanwhile stay.
Result<PasswordSave> save_proxy_settings(Proxy proxy) {
    return update_settings_with_password_outcome([&](Settings& settings) {
        settings.proxy = std::move(proxy);
        return success();
    });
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
    auto password = save_proxy_settings(form.proxy);
    if (!password)
        return std::move(password).error();
    return password_events(form.proxy, *password);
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
