#pragma once
// The job executor: runs one job on the worker thread through the operations the command line
// uses, and gives the job's reply events or the error of the first step that failed.

#include "core/error.hpp"
#include "core/network/forward.hpp"
#include "core/settings/settings.hpp"
#include "core/wsl/wsl.hpp"
#include "gui/worker/job.hpp"
#include "gui/worker/worker_event.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace karv::gui {

Result<Events> execute_job(Job job);

// The steps the jobs share.
Result<std::vector<DistroDetails>> details_for_rows(std::vector<DistroRow> rows);
// The first rule in list order that listens on that address and port.
std::optional<Forward> find_forward(std::vector<Forward> forwards, std::string_view listen_address,
                                    std::uint16_t port);
// settings.json keeps the published forward under its listen port.
Result<Settings> remember_saved_forward(std::string distro, const Forward& forward);
// Removes the saved forward of the port (when there is one) and writes the file in every case.
Result<Settings> forget_saved_forward(std::uint16_t port);
// Replaces the whole proxy record; the password goes to the credential store, not the file.
// The answer is what became of the password.
Result<PasswordSave> save_proxy_settings(Proxy proxy);

// The jobs with more than one step.
Result<Events> publish_port(const Job::PublishPort& job);
Result<Events> remove_port_forward(const Job::RemoveForward& job);
Result<Events> repair_forwards();
Result<Events> read_settings_form();
Result<Events> save_settings_form(const SettingsForm& form);
Result<Events> read_wsl_conf_text(const std::string& name);
Result<Events> write_wsl_conf_text(const std::string& name, const std::string& text);

} // namespace karv::gui
