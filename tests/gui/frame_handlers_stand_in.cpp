// Weak stand-ins for the frame's shared click handlers and the path prompts, so that the page
// tests link while those live elsewhere. The real definitions replace these as soon as they are
// linked. The two the pages' tests click do what the real ones do; the prompts only check the
// view, because they need the system's path chooser.

#include "gui/app/frame_actions.hpp"
#include "gui/app/karv.hpp"
#include "gui/app/prompts.hpp"

namespace karv::gui {

__attribute__((weak)) void on_new_machine_click(const std::weak_ptr<Karv>& handle) {
    if (auto karv = handle.lock())
        karv->open_modal("", ModalState{ModalState::NewMachine{}});
}

__attribute__((weak)) void on_refresh_click(const std::weak_ptr<Karv>& handle) {
    if (auto karv = handle.lock())
        karv->select_page(karv->page);
}

__attribute__((weak)) void on_export_click(const std::weak_ptr<Karv>& handle, std::string) {
    (void)handle.lock();
}
__attribute__((weak)) void on_restore_click(const std::weak_ptr<Karv>& handle) {
    (void)handle.lock();
}
__attribute__((weak)) void on_move_disk_click(const std::weak_ptr<Karv>& handle, std::string) {
    (void)handle.lock();
}
__attribute__((weak)) void on_mount_image_click(const std::weak_ptr<Karv>& handle) {
    (void)handle.lock();
}

} // namespace karv::gui
