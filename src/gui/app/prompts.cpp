#include "gui/app/prompts.hpp"

#include "core/lifecycle/distro_name.hpp"
#include "core/lifecycle/file_io.hpp"
#include "gui/app/karv.hpp"

#include <fmt/format.h>

#include <system_error>

namespace karv::gui {

namespace {

// The first chosen path, or none when the chooser was cancelled, failed or chose nothing; a
// failure is dropped like a cancellation.
std::optional<std::filesystem::path> chosen_path(const PathAnswer& answer) {
    const auto* paths = std::get_if<std::vector<std::string>>(&answer);
    if (!paths || paths->empty())
        return std::nullopt;
    return path_from_utf8(paths->front());
}

std::string current_folder() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    if (ec || cwd.empty())
        return ".";
    return path_text(cwd);
}

// Waits for the chooser without holding the view; `then` runs in the view, if it is still
// there, with the chosen path.
template <class Then>
std::function<void(PathAnswer)> after_prompt(const std::weak_ptr<Karv>& handle, Then then) {
    return [handle, then = std::move(then)](PathAnswer answer) mutable {
        auto path = chosen_path(answer);
        if (!path)
            return;
        auto karv = handle.lock();
        if (!karv)
            return;
        then(*karv, std::move(*path));
    };
}

std::optional<UiHost*> host_of(const std::weak_ptr<Karv>& handle) {
    auto karv = handle.lock();
    if (!karv)
        return std::nullopt;
    return &karv->host();
}

} // namespace

void on_export_click(const std::weak_ptr<Karv>& handle, std::string name) {
    auto host = host_of(handle);
    if (!host)
        return;
    // A name WSL holds may not be usable as a file name ("../x", "NUL"): the chooser then
    // suggests none, and the user names the file.
    std::string suggested =
        check_name_as_file_name(name).ok() ? fmt::format("{}.tar", name) : std::string();
    SavePathRequest request{current_folder(), std::move(suggested)};
    (*host)->path_picker().pick_save(
        request, after_prompt(handle, [name](Karv& karv, std::filesystem::path path) {
            karv.dispatch_job(Job{Job::Export{name, std::move(path)}});
            karv.host().request_redraw();
        }));
}

void on_restore_click(const std::weak_ptr<Karv>& handle) {
    auto host = host_of(handle);
    if (!host)
        return;
    OpenPathRequest request{.files = true, .directories = false, .multiple = false};
    (*host)->path_picker().pick_open(
        request, after_prompt(handle, [](Karv& karv, std::filesystem::path file) {
            std::string stem = restore_file_stem(file);
            karv.open_modal(std::move(stem), ModalState{ModalState::Restore{std::move(file)}});
        }));
}

void on_move_disk_click(const std::weak_ptr<Karv>& handle, std::string name) {
    auto host = host_of(handle);
    if (!host)
        return;
    OpenPathRequest request{.files = false, .directories = true, .multiple = false};
    (*host)->path_picker().pick_open(
        request, after_prompt(handle, [name](Karv& karv, std::filesystem::path folder) {
            karv.dispatch_job(Job{Job::Move{name, std::move(folder)}});
            karv.host().request_redraw();
        }));
}

void on_mount_image_click(const std::weak_ptr<Karv>& handle) {
    auto host = host_of(handle);
    if (!host)
        return;
    OpenPathRequest request{.files = true, .directories = false, .multiple = false};
    (*host)->path_picker().pick_open(
        request, after_prompt(handle, [](Karv& karv, std::filesystem::path image) {
            karv.dispatch_job(Job{Job::MountImage{std::move(image)}});
            karv.host().request_redraw();
        }));
}

std::string restore_file_stem(const std::filesystem::path& file) {
    std::string name = path_label(file.filename());
    if (name == "..")
        return name;
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

} // namespace karv::gui
