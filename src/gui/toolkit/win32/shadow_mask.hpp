#pragma once
// Box shadows made on the CPU: the coverage of a rounded box, blurred. Direct2D's own shadow
// effect is not used because Wine's reports success and draws nothing.

#include "gui/toolkit/geometry.hpp"

#include <cstdint>
#include <vector>

namespace karv::gui::win32 {

struct ShadowMask {
    int width = 0;
    int height = 0;
    int margin = 0;                  // px of blur around the shape on every side
    std::vector<std::uint8_t> alpha; // row by row, width * height
};

// The alpha of a `width` × `height` box with `radii` (device px), blurred like a CSS shadow
// of `blur` px (a Gaussian of sigma blur / 2), with room for the blur around it.
ShadowMask make_shadow_mask(int width, int height, const Corners& radii, float blur);

} // namespace karv::gui::win32
