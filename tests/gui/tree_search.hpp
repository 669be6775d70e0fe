/*
 * Depth-first lookup over a laid-out element tree; one function reports a missing id as null, the
 * other wraps it and throws an error that names the id.
 */
#pragma once
// Finding laid-out nodes by id in tests.

#include "gui/toolkit/element.hpp"

#include <gtest/gtest.h>

namespace karv::gui::testing {

// Parents are tested before their children, so the outermost, earliest node wins when an id occurs
// twice.
inline const Node* find_node(const Node& node, std::string_view id) {
    if (node.id == id)
        return &node;
    for (const auto& child : node.children)
        if (const Node* found = find_node(child.node(), id))
            return found;
    return nullptr;
}

inline const Node& node_by_id(const Element& root, std::string_view id) {
    const Node* found = find_node(root.node(), id);
    if (!found)
        throw std::runtime_error("no element with id " + std::string(id));
    return *found;
}

} // namespace karv::gui::testing
