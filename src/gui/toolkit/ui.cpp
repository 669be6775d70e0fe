#include "gui/toolkit/ui.hpp"

#include "gui/toolkit/render.hpp"

namespace karv::gui {

namespace {

// The topmost modal layer of the tree: the last one in painting order.
Node* modal_layer_of(Node& node) {
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
        if (Node* found = modal_layer_of(it->node()))
            return found;
    return node.modal ? &node : nullptr;
}

// The chain from the element tied to the focused handle up to `top`, innermost first; empty
// when no element under `top` holds the focus.
std::vector<Node*> focus_chain(Node& top) {
    std::vector<Node*> chain;
    std::function<bool(Node&)> find = [&](Node& node) {
        if (node.focus && node.focus->is_focused()) {
            chain.push_back(&node);
            return true;
        }
        for (auto& child : node.children) {
            if (find(child.node())) {
                chain.push_back(&node);
                return true;
            }
        }
        return false;
    };
    find(top);
    return chain;
}

} // namespace

Ui::Ui(Window& window, Render render, RootText root_text)
    : window_(window), render_(std::move(render)), root_text_(root_text),
      on_close_([this] { window_.quit(0); }) {}

Status Ui::bind(std::string_view keys, std::function<void()> action) {
    auto stroke = Keystroke::parse(keys);
    if (!stroke)
        return error_message("not a key binding: \"" + std::string(keys) + "\"");
    bindings_.emplace_back(std::move(*stroke), std::move(action));
    return success();
}

void Ui::focus(const FocusHandle& handle) {
    if (handle.is_focused())
        return;
    focus_.focus(handle);
    window_.request_redraw();
}

void Ui::blur() {
    focus_.blur();
    window_.request_redraw();
}

void Ui::on_event(const WindowEvent& event) {
    std::visit(
        [this](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, MouseMove>)
                pointer_moved(e.position);
            else if constexpr (std::is_same_v<E, MouseLeave>)
                pointer_moved(std::nullopt);
            else if constexpr (std::is_same_v<E, MouseDown>)
                mouse_down(e);
            else if constexpr (std::is_same_v<E, MouseUp>)
                mouse_up(e);
            else if constexpr (std::is_same_v<E, KeyDown>)
                key_down(e);
            else if constexpr (std::is_same_v<E, Resized>)
                window_.request_redraw();
            else if constexpr (std::is_same_v<E, CloseRequested>)
                on_close_();
        },
        event);
}

void Ui::on_paint(Painter& painter, Size size) {
    Element root = render_();
    // A focused control that left the tree, or that a dialog now covers, gives the focus up:
    // typing must not reach what the user cannot see or reach.
    if (focus_.any()) {
        Node* layer = modal_layer_of(root.node());
        if (focus_chain(layer ? *layer : root.node()).empty()) {
            focus_.blur();
            root = render_();
        }
    }
    layout(root, size, painter, root_text_);
    paint(root, painter, interaction_);
    tree_ = std::move(root);
    // The new tree may have moved something under a pointer that stood still.
    pointer_moved(pointer_);
}

void Ui::pointer_moved(std::optional<Point> position) {
    pointer_ = position;
    std::set<std::string> hovered;
    Cursor cursor = Cursor::Arrow;
    if (tree_ && position) {
        auto chain = hit_chain(*tree_, *position);
        bool cursor_found = false;
        for (std::size_t i = chain.size(); i-- > 0;) {
            hovered.insert(chain[i].key);
            if (!cursor_found && chain[i].node->style.cursor) {
                cursor = *chain[i].node->style.cursor;
                cursor_found = true;
            }
        }
    }
    if (hovered != interaction_.hovered) {
        interaction_.hovered = std::move(hovered);
        window_.request_redraw();
    }
    if (cursor != cursor_) {
        cursor_ = cursor;
        window_.set_cursor(cursor);
    }
}

void Ui::mouse_down(const MouseDown& event) {
    pointer_moved(event.position);
    if (!tree_ || event.button != MouseButton::Left)
        return;
    auto chain = hit_chain(*tree_, event.position);
    for (std::size_t i = chain.size(); i-- > 0;) {
        if (chain[i].node->focus) {
            focus(*chain[i].node->focus);
            break;
        }
    }
    if (const HitNode* target = click_target(chain)) {
        interaction_.pressed = target->key;
        window_.request_redraw();
    }
}

void Ui::mouse_up(const MouseUp& event) {
    pointer_moved(event.position);
    if (event.button != MouseButton::Left)
        return;
    std::string pressed = std::exchange(interaction_.pressed, {});
    if (pressed.empty())
        return;
    window_.request_redraw();
    if (!tree_)
        return;
    auto chain = hit_chain(*tree_, event.position);
    const HitNode* target = click_target(chain);
    if (target && target->key == pressed) {
        // The handler may rebuild the view; keep this tree's nodes alive while it runs.
        Element keep = *tree_;
        auto handler = target->node->on_click;
        handler();
    }
}

void Ui::key_down(const KeyDown& event) {
    for (const auto& [stroke, action] : bindings_) {
        if (stroke.matches(event)) {
            action();
            return;
        }
    }
    if (!tree_)
        return;
    // The element tied to the focused handle and its ancestors; under a dialog only what lies
    // inside it.
    Element keep = *tree_;
    Node* layer = modal_layer_of(keep.node());
    for (Node* node : focus_chain(layer ? *layer : keep.node()))
        if (node->on_key_down)
            node->on_key_down(event);
}

} // namespace karv::gui
