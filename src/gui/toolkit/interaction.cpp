/*
 * Finds what lies under the pointer by walking the laid-out tree from the root. The walk collects
 * the nodes from the root to the topmost hit, hit_chain() then cuts off what an occluding element
 * shields, and click_target() picks the handler from the rest. Layout must have run first, since
 * nodes not laid out are skipped.
 */
#include "gui/toolkit/interaction.hpp"

namespace karv::gui {

std::string element_key(const Node& node, const std::vector<std::size_t>& path) {
    if (!node.id.empty())
        return node.id;
    // Ids are lower-case words and dashes: a leading "#" never collides with one.
    std::string key = "#";
    // The root without an id gets "#"; the first child of its third child gets "#/2/0".
    for (auto index : path) {
        key += '/';
        key += std::to_string(index);
    }
    return key;
}

namespace {

bool clips(const Node& node) {
    return node.style.overflow_x_hidden || node.style.overflow_y_hidden;
}

bool find(Node& node, Point point, std::vector<std::size_t>& path, std::vector<HitNode>& chain) {
    if (!node.computed.laid_out)
        return false;
    // A clipping element hides its descendants wherever it is not itself visible.
    bool inside = node.computed.visible.contains(point);
    if (!clips(node) || inside) {
        // Later siblings lie on top, so they are tried first. The index is popped before the key
        // is built, because the key belongs to this node.
        for (std::size_t i = node.children.size(); i-- > 0;) {
            path.push_back(i);
            bool hit = find(node.children[i].node(), point, path, chain);
            path.pop_back();
            if (hit) {
                chain.insert(chain.begin(), {&node, element_key(node, path)});
                return true;
            }
        }
    }
    if (inside) {
        chain.insert(chain.begin(), {&node, element_key(node, path)});
        return true;
    }
    return false;
}

} // namespace

std::vector<HitNode> hit_chain(const Element& root, Point point) {
    std::vector<HitNode> chain;
    std::vector<std::size_t> path;
    find(const_cast<Node&>(root.node()), point, path, chain);
    // For root, layer, box, button with an occluding box, only box and button remain.
    for (std::size_t i = chain.size(); i-- > 0;) {
        if (chain[i].node->occludes) {
            chain.erase(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    return chain;
}

const HitNode* click_target(const std::vector<HitNode>& chain) {
    for (std::size_t i = chain.size(); i-- > 0;)
        if (chain[i].node->on_click)
            return &chain[i];
    return nullptr;
}

} // namespace karv::gui
