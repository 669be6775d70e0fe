#pragma once
// What the Machines page's controls do. Every handler holds the weak handle of the root view and
// does nothing once the view is gone; a per-machine handler acts on the name its control was
// drawn with, not on whatever is selected when the click arrives.

#include "core/error.hpp"
#include "gui/toolkit/element.hpp"
#include "gui/worker/job.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace karv::gui {

class Karv;

// Builds a machine's job from its name.
using JobConstructor = Job (*)(std::string name);
// Opens a machine in a program of the host; returns once the program has started.
using OpenAction = Status (*)(std::string_view name);

Job start_job(std::string name);
Job stop_job(std::string name);
Job read_details_job(std::string name);
Job set_default_job(std::string name);
Job read_wsl_conf_job(std::string name);

// Explorer on the machine's root folder; no registration check.
Status open_files_action(std::string_view name);
// VS Code in the machine's saved start directory, else "~".
Status open_code_action(std::string_view name);
// A terminal in the saved start directory with the saved proxy exported.
Status open_terminal_action(std::string_view name);

// A live button whose click submits the job built from `name`.
Element machine_job_button(const std::weak_ptr<Karv>& handle, std::string id, std::string label,
                           std::string name, JobConstructor make_job);
// A live button whose click runs the open action on the UI thread.
Element machine_open_button(const std::weak_ptr<Karv>& handle, std::string id, std::string label,
                            std::string name, OpenAction open);

void on_machine_job_click(const std::weak_ptr<Karv>& handle, const std::string& name,
                          JobConstructor make_job);
void on_machine_open_click(const std::weak_ptr<Karv>& handle, const std::string& name,
                           OpenAction open);
void on_delete_click(const std::weak_ptr<Karv>& handle, const std::string& name);
void on_clone_machine_click(const std::weak_ptr<Karv>& handle, const std::string& name);
void on_compact_click(const std::weak_ptr<Karv>& handle, const std::string& name);
void on_make_sparse_click(const std::weak_ptr<Karv>& handle, const std::string& name);
void on_machine_row_click(const std::weak_ptr<Karv>& handle, const std::string& name);

} // namespace karv::gui
