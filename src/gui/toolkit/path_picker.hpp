#pragma once
// The system's file and folder choosers. A request never blocks the UI thread: the answer comes
// back later, on the UI thread, through the window's task queue.

#include "core/error.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace karv::gui {

class Window;

struct OpenPathRequest {
    bool files = true;
    bool directories = false;
    bool multiple = false;
    std::optional<std::string> prompt;
};

struct SavePathRequest {
    std::string start_folder;   // UTF-8
    std::string suggested_name; // UTF-8
};

struct PickCancelled {};

// The chosen paths (UTF-8), a cancellation, or why the chooser could not be shown.
using PathAnswer = std::variant<PickCancelled, std::vector<std::string>, Error>;

class PathPicker {
  public:
    virtual ~PathPicker() = default;
    virtual void pick_open(const OpenPathRequest& request,
                           std::function<void(PathAnswer)> on_answer) = 0;
    virtual void pick_save(const SavePathRequest& request,
                           std::function<void(PathAnswer)> on_answer) = 0;
};

// The host's chooser, answering through `window`'s task queue.
std::unique_ptr<PathPicker> system_path_picker(Window& window);

} // namespace karv::gui
