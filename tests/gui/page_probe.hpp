#pragma once
// Reading a drawn page in tests: a control's label, whether it is live, its children's ids, and
// clicking it as the window would.

#include "gui/toolkit/element.hpp"
#include "gui/tree_search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karv::gui::testing {

// The texts of the node and its descendants, in tree order, joined by "|".
inline std::string texts_of(const Node& node) {
    std::string out;
    if (node.text)
        out = *node.text;
    for (const auto& child : node.children) {
        std::string inner = texts_of(child.node());
        if (!inner.empty())
            out += (out.empty() ? "" : "|") + inner;
    }
    return out;
}

// A live control has a click handler; a dimmed one has none.
inline bool is_live(const Node& node) {
    return static_cast<bool>(node.on_click);
}

// The ids of the node's children that have one, in order.
inline std::vector<std::string> child_ids(const Node& node) {
    std::vector<std::string> ids;
    for (const auto& child : node.children)
        if (!child.node().id.empty())
            ids.push_back(child.node().id);
    return ids;
}

// The first node, in tree order, whose own text is `text`.
inline const Node* find_text(const Node& node, std::string_view text) {
    if (node.text && *node.text == text)
        return &node;
    for (const auto& child : node.children)
        if (const Node* found = find_text(child.node(), text))
            return found;
    return nullptr;
}

inline void click(const Element& page, std::string_view id) {
    const Node& node = node_by_id(page, id);
    ASSERT_TRUE(node.on_click) << id << " has no click handler";
    node.on_click();
}

} // namespace karv::gui::testing
