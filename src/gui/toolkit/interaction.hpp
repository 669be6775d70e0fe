#pragma once
// Which elements the pointer is over and which one the mouse is held on. Elements are known by
// their key: the element id, or for an element without one its place in the tree, so that the
// state survives a redraw that builds the tree afresh.

#include "gui/toolkit/element.hpp"

#include <set>
#include <string>
#include <vector>

namespace karv::gui {

struct Interaction {
    std::set<std::string> hovered;
    std::string pressed; // empty: nothing held
};

// The key of a node reached through `path` (child indices from the root).
std::string element_key(const Node& node, const std::vector<std::size_t>& path);

// One node of the chain from the root down to the topmost element under a point.
struct HitNode {
    Node* node = nullptr;
    std::string key;
};

// The chain to the topmost element under `point`, cut above the first element (from the top)
// that occludes; empty when the point is over nothing. Uses the layout left on the nodes.
std::vector<HitNode> hit_chain(const Element& root, Point point);

// The nearest element of the chain, from the top down, that has a click handler.
const HitNode* click_target(const std::vector<HitNode>& chain);

} // namespace karv::gui
