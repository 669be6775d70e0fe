#pragma once
// The driver between a window and a view: on every frame it asks the view for a fresh element
// tree, lays it out and paints it; between frames it turns the window's events into hover,
// press, click, focus and key handling on the tree last painted, and sets the cursor.
//
// - The topmost element under the pointer and its ancestors (up to an occluding element) are
//   hovered; a press goes to the nearest of them with a click handler, and a release over the
//   same element (same key, across redraws) is a click.
// - A press on an element tied to a focus handle, or inside one, gives that handle the focus.
// - A key-down first meets the bindings, in the order they were added; one that matches runs
//   its action and takes the key. Otherwise the element holding the focus and then its
//   ancestors get it.

#include "core/error.hpp"
#include "gui/toolkit/element.hpp"
#include "gui/toolkit/interaction.hpp"
#include "gui/toolkit/keystroke.hpp"
#include "gui/toolkit/layout.hpp"
#include "gui/toolkit/window.hpp"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace karv::gui {

class Ui : public WindowClient {
  public:
    using Render = std::function<Element()>;

    Ui(Window& window, Render render, RootText root_text = {});

    // Fails when `keys` is not a keystroke.
    Status bind(std::string_view keys, std::function<void()> action);
    // What the window's close button does; the default quits the loop with status 0.
    void on_close(std::function<void()> action) { on_close_ = std::move(action); }

    void focus(const FocusHandle& handle);
    void blur();

    void request_redraw() { window_.request_redraw(); }
    Window& window() { return window_; }

    // The tree laid out and painted last; none before the first frame.
    const std::optional<Element>& last_tree() const { return tree_; }
    const Interaction& interaction() const { return interaction_; }

    void on_event(const WindowEvent& event) override;
    void on_paint(Painter& painter, Size size) override;

  private:
    void pointer_moved(std::optional<Point> position);
    void mouse_down(const MouseDown& event);
    void mouse_up(const MouseUp& event);
    void key_down(const KeyDown& event);

    Window& window_;
    Render render_;
    RootText root_text_;
    std::vector<std::pair<Keystroke, std::function<void()>>> bindings_;
    std::function<void()> on_close_;
    FocusTracker focus_;
    std::optional<Element> tree_;
    Interaction interaction_;
    std::optional<Point> pointer_;
    Cursor cursor_ = Cursor::Arrow;
};

} // namespace karv::gui
