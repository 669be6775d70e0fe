#pragma once
// The colours the building blocks share. All opaque.

#include "gui/toolkit/geometry.hpp"

namespace karv::gui::palette {

inline constexpr Color text = rgb(24, 24, 27);
inline constexpr Color muted_text = rgb(113, 113, 122);
inline constexpr Color disabled_text = rgb(161, 161, 170);
inline constexpr Color danger_text = rgb(185, 28, 28);
inline constexpr Color border = rgb(212, 212, 216);
inline constexpr Color soft_border = rgb(228, 228, 231);
inline constexpr Color light_background = rgb(244, 244, 245);
inline constexpr Color white = rgb(255, 255, 255);
inline constexpr Color accent = rgb(37, 99, 235);
inline constexpr Color selection = rgb(219, 234, 254);

} // namespace karv::gui::palette
