#pragma once
// Direct2D outlines of boxes with a radius per corner, which its rounded rectangle (one radius
// for all four) cannot draw.

#include "gui/toolkit/geometry.hpp"
#include "gui/toolkit/win32/graphics_factories.hpp"

namespace karv::gui::win32 {

// The box's outline; null when Direct2D cannot build it.
ComPtr<ID2D1PathGeometry> rounded_box(ID2D1Factory& factory, const Rect& box, const Corners& radii);
// The band between the box's outline and the outline inset by `widths`: a border drawn inside
// the box, each side with its own width.
ComPtr<ID2D1PathGeometry> border_band(ID2D1Factory& factory, const Rect& box, const Corners& radii,
                                      const Edges& widths);

} // namespace karv::gui::win32
