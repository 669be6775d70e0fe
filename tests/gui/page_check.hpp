#pragma once
// Reading a drawn page in tests: its toolbar's buttons (id, label, live or dimmed), its rows and
// cells as laid out and painted, and clicks on its elements by id (page_probe.hpp).

#include "fake_painter.hpp"
#include "page_probe.hpp"
#include "tree_search.hpp"

#include "gui/app/karv.hpp"
#include "gui/toolkit/layout.hpp"
#include "gui/toolkit/render.hpp"
#include "gui/ui/palette.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karv::gui::testing {

// The text of an element: its own, else its first child's that has one.
inline std::string label_of(const Node& node) {
    if (node.text)
        return *node.text;
    for (const auto& child : node.children)
        if (auto text = label_of(child.node()); !text.empty())
            return text;
    return "";
}

struct Button {
    std::string id;
    std::string label;
    bool live = false;
    bool operator==(const Button&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Button& b) {
    return out << b.id << " \"" << b.label << "\" " << (b.live ? "live" : "dimmed");
}

// Live: a click handler and the pointing hand. Dimmed: neither, and the grey look.
inline Button button_of(const Node& node) {
    const bool live = static_cast<bool>(node.on_click);
    if (live)
        EXPECT_EQ(node.style.cursor, Cursor::PointingHand) << node.id;
    else
        EXPECT_EQ(node.style.text.color, palette::disabled_text) << node.id;
    return {node.id, label_of(node), live};
}

// The toolbar's buttons in order; the spacer (no id) shows as an empty id.
inline std::vector<Button> toolbar_of(const Element& page) {
    std::vector<Button> buttons;
    for (const auto& child : page.node().children.at(0).node().children) {
        if (child.node().id.empty()) {
            EXPECT_EQ(child.node().style.grow, 1) << "the spacer before Refresh";
            buttons.push_back({});
        } else {
            buttons.push_back(button_of(child.node()));
        }
    }
    return buttons;
}

inline std::string hint_of(const Element& page) {
    return label_of(page.node().children.at(1).node());
}

// The body's children: the note of an empty list, or the header and then the rows.
inline const std::vector<Element>& body_of(const Element& page) {
    return page.node().children.at(2).node().children;
}

// The labels of the element's children in order: a table header's column titles.
inline std::vector<std::string> labels_of_children(const Element& element) {
    std::vector<std::string> labels;
    for (const auto& child : element.node().children)
        labels.push_back(label_of(child.node()));
    return labels;
}

// The page laid out in a page area of `size` and painted.
struct Drawn {
    Element page;
    FakePainter painter;

    // The texts painted inside the element with this id, in order.
    std::vector<const PaintOp*> texts_in(std::string_view id) const {
        const Rect box = node_by_id(page, id).computed.rect;
        std::vector<const PaintOp*> texts;
        for (const auto& op : painter.ops)
            if (op.kind == PaintOp::Kind::Text && op.box.y >= box.y &&
                op.box.y < box.y + box.height && op.box.x >= box.x && op.box.x < box.x + box.width)
                texts.push_back(&op);
        return texts;
    }
};

inline Drawn draw(Element page, Size size = {980, 420}) {
    Drawn drawn{div().text_size(px(14)).child(page), {}};
    layout(drawn.page, size, drawn.painter);
    paint(drawn.page, drawn.painter);
    drawn.page = page;
    return drawn;
}

// What a painted text shows once the painter cuts it to its box.
inline std::string shown_text(const PaintOp& op) {
    if (op.fit != TextFit::Ellipsis)
        return op.text;
    return cut_with_ellipsis(op.text, op.box.width, [&](std::string_view line) {
        return FakePainter::line_width(line, op.font);
    });
}

// The texts painted inside the element with this id, as the painter cuts them to their boxes.
inline std::vector<std::string> shown_in(const Drawn& drawn, std::string_view id) {
    std::vector<std::string> shown;
    for (const auto* op : drawn.texts_in(id))
        shown.push_back(shown_text(*op));
    return shown;
}

// A table row as drawn: clickable, with the selection's background when selected, and these
// texts painted in its cells.
struct DrawnRow {
    std::string id;
    bool selected;
    std::vector<std::string> shown; // as painted, cut to the cells
};

inline void expect_row(const Drawn& drawn, const DrawnRow& row) {
    SCOPED_TRACE(row.id);
    const Node& node = node_by_id(drawn.page, row.id);
    EXPECT_TRUE(node.on_click);
    EXPECT_EQ(node.style.background == palette::selection, row.selected);
    EXPECT_EQ(shown_in(drawn, row.id), row.shown);
}

} // namespace karv::gui::testing
