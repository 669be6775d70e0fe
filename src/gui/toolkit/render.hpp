#pragma once
// Paints a laid-out element tree through a painter: shadows, background, borders, then text or
// children, inside the clip of every element that hides its overflow. Children paint in tree
// order, so a later sibling lies above an earlier one.

#include "gui/toolkit/element.hpp"
#include "gui/toolkit/interaction.hpp"
#include "gui/toolkit/painter.hpp"

namespace karv::gui {

void paint(const Element& root, Painter& painter, const Interaction& interaction = {});

// The corner radii of a laid-out box in px, each at most half the shorter side.
Corners resolve_radii(const CornerLengths& radii, const Rect& box);

} // namespace karv::gui
