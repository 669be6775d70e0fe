#pragma once
// The root view drawn in a window of 980 × 660 through the fake painter, driven as the user
// drives it: clicks land where the layout put an element, keys go through the bindings and the
// focus.

#include "fake_painter.hpp"
#include "tree_search.hpp"

#include "gui/app/actions.hpp"
#include "gui/karv_fixture.hpp"
#include "gui/toolkit/ui.hpp"

#include <string_view>
#include <vector>

namespace karv::test {

// Every text under a node, in drawing order.
inline void collect_texts(const gui::Node& node, std::vector<std::string>& out) {
    if (node.text)
        out.push_back(*node.text);
    for (const auto& child : node.children)
        collect_texts(child.node(), out);
}
inline std::vector<std::string> texts_in(const gui::Node& node) {
    std::vector<std::string> out;
    collect_texts(node, out);
    return out;
}

class WindowFixture : public KarvFixture {
  protected:
    gui::testing::FakeWindow window;
    std::unique_ptr<gui::Ui> ui;

    void SetUp() override {
        KarvFixture::SetUp();
        std::weak_ptr<gui::Karv> handle = karv;
        ui = std::make_unique<gui::Ui>(
            window, [this, handle] { return karv->render(handle, window.size.height); });
        ASSERT_TRUE(gui::bind_keys(*ui, handle, [this] { window.quit(0); }).ok());
        sent(); // the first machine list
    }

    // Draws a fresh frame and returns its tree.
    const gui::Element& frame() {
        window.fake_painter.ops.clear();
        ui->on_paint(window.fake_painter, window.size);
        return *ui->last_tree();
    }

    const gui::Node& node(std::string_view id) { return gui::testing::node_by_id(frame(), id); }
    bool shown(std::string_view id) {
        return gui::testing::find_node(frame().node(), id) != nullptr;
    }

    void click_at(gui::Point at) {
        ui->on_event(gui::MouseMove{at});
        ui->on_event(gui::MouseDown{at});
        ui->on_event(gui::MouseUp{at});
    }
    // A click on the middle of the element as the last frame laid it out.
    void click(std::string_view id) {
        const gui::Rect& r = node(id).computed.rect;
        click_at({r.x + r.width / 2, r.y + r.height / 2});
    }
    void key(std::string name, std::string typed = "", gui::Modifiers held = {}) {
        frame();
        ui->on_event(gui::KeyDown{std::move(name), std::move(typed), held});
    }
    void ctrl(std::string name) { key(std::move(name), "", {.ctrl = true}); }
    void type(std::string_view text) {
        for (char c : text)
            key(std::string(1, c), std::string(1, c));
    }

    // The jobs sent since the last call.
    std::vector<gui::Job> sent() {
        std::vector<gui::Job> jobs;
        while (auto job = worker_jobs.try_receive())
            jobs.push_back(std::move(*job));
        return jobs;
    }
};

} // namespace karv::test
