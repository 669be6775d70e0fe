#include "gui/app/frame_actions.hpp"

#include "gui/app/karv.hpp"

namespace karv::gui {

namespace {

// Zoom steps in 32-bit floats. Out multiplies by the float nearest 1 / 1.1 instead of dividing
// by 1.1, which puts the steps on 91, 83, 75 and 70 %.
constexpr float kZoomIn = 1.1f;
constexpr float kZoomOut = 0.90909088f;

constexpr const char* kShutdownQuestion =
    "Stop every distribution and the virtual machine they share?\n\n"
    "Anything running inside them is lost.";

} // namespace

void on_new_machine_click(const std::weak_ptr<Karv>& handle) {
    if (auto karv = handle.lock())
        karv->open_modal("", ModalState{ModalState::NewMachine{}});
}

void on_refresh_click(const std::weak_ptr<Karv>& handle) {
    if (auto karv = handle.lock())
        karv->select_page(karv->page);
}

void on_shutdown_click(const std::weak_ptr<Karv>& handle) {
    auto karv = handle.lock();
    if (!karv)
        return;
    karv->dialog = ModalState{ModalState::Confirm{kShutdownQuestion, Job{Job::Shutdown{}}}};
    karv->host().request_redraw();
}

void on_zoom_in_click(const std::weak_ptr<Karv>& handle) {
    if (auto karv = handle.lock())
        karv->set_text_size(karv->font_scale * kZoomIn);
}

void on_zoom_out_click(const std::weak_ptr<Karv>& handle) {
    if (auto karv = handle.lock())
        karv->set_text_size(karv->font_scale * kZoomOut);
}

void on_zoom_reset_click(const std::weak_ptr<Karv>& handle) {
    if (auto karv = handle.lock())
        karv->set_text_size(1.0f);
}

void on_tab_click(const std::weak_ptr<Karv>& handle, Page page) {
    if (auto karv = handle.lock())
        karv->select_page(page);
}

} // namespace karv::gui
