#pragma once
// The native window under the UI layer: one top-level window, its events, its cursor, redraws,
// timers and tasks on the UI thread. One implementation per host (GLFW + Dear ImGui on Linux,
// Win32 + Direct2D on Windows); everything above it is the same code on both.

#include "core/error.hpp"
#include "gui/toolkit/geometry.hpp"
#include "gui/toolkit/painter.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace karv::gui {

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool platform = false; // the Windows key

    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

enum class MouseButton { Left, Right, Middle };

struct MouseMove {
    Point position;
};
struct MouseDown {
    Point position;
    MouseButton button = MouseButton::Left;
    Modifiers modifiers;
};
struct MouseUp {
    Point position;
    MouseButton button = MouseButton::Left;
    Modifiers modifiers;
};
struct MouseLeave {};
// A key press or an auto-repeat. `key` is the key's name in lower case as bindings write it
// ("q", "f5", "enter", "backspace", "left", "-", "+"); `text` is what the press types
// (empty for keys that type nothing, or while ctrl or alt is held).
struct KeyDown {
    std::string key;
    std::string text;
    Modifiers modifiers;
    bool repeat = false;
};
struct Resized {
    Size size;
};
// The window's close button or the system asked the window to close.
struct CloseRequested {};

using WindowEvent =
    std::variant<MouseMove, MouseDown, MouseUp, MouseLeave, KeyDown, Resized, CloseRequested>;

enum class Cursor { Arrow, PointingHand, Text };

// What the window calls back on the UI thread.
class WindowClient {
  public:
    virtual ~WindowClient() = default;
    virtual void on_event(const WindowEvent& event) = 0;
    // Draws one frame of `size` logical px.
    virtual void on_paint(Painter& painter, Size size) = 0;
};

struct WindowOptions {
    std::string title;
    Size size;            // logical px of the client area
    bool centered = true; // on the primary display's work area
};

class Window {
  public:
    virtual ~Window() = default;

    virtual void set_title(std::string_view title) = 0;
    virtual Size client_size() const = 0;
    virtual Rect primary_display_bounds() const = 0;
    virtual void set_cursor(Cursor cursor) = 0;

    // A painter for measuring text outside a frame (the layout needs it between frames).
    virtual Painter& painter() = 0;

    // Asks for one frame; requests made before it is drawn fold into one. UI thread only.
    virtual void request_redraw() = 0;
    // Runs `task` on the UI thread once, after `delay`. UI thread only.
    virtual void start_timer(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // Runs `task` on the UI thread soon; callable from any thread, wakes the loop.
    virtual void post(std::function<void()> task) = 0;

    // Runs the event loop until `quit` is called or the window is closed by the client;
    // returns the status the process should end with.
    virtual int run(WindowClient& client) = 0;
    virtual void quit(int status = 0) = 0;
};

// Opens the host's window (not yet running its loop); fails when no window can be opened
// (no display, no graphics driver) with the reason.
Result<std::unique_ptr<Window>> open_window(const WindowOptions& options);

} // namespace karv::gui
