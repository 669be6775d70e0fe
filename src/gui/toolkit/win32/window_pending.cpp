// Until the Win32 window and the shell's file dialogs are built, karv.exe's `gui` reports that
// it cannot open a window.

#include "gui/toolkit/path_picker.hpp"
#include "gui/toolkit/window.hpp"

namespace karv::gui {

namespace {

class NoPathPicker : public PathPicker {
  public:
    void pick_open(const OpenPathRequest&, std::function<void(PathAnswer)> on_answer) override {
        on_answer(error_message("cannot show a file chooser in this build"));
    }
    void pick_save(const SavePathRequest&, std::function<void(PathAnswer)> on_answer) override {
        on_answer(error_message("cannot show a file chooser in this build"));
    }
};

} // namespace

Result<std::unique_ptr<Window>> open_window(const WindowOptions&) {
    return error_message("cannot open a window: the Windows window is not part of this build");
}

std::unique_ptr<PathPicker> system_path_picker(Window&) {
    return std::make_unique<NoPathPicker>();
}

} // namespace karv::gui
