#pragma once
// Cutting one line of text to a width, ending it with "…", for the painters of every host.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace karv::gui {

inline constexpr std::string_view ellipsis = "\xE2\x80\xA6"; // U+2026

// `text` when it fits `max_width`; otherwise its longest start (whole UTF-8 characters, trailing
// spaces dropped) that fits together with "…", followed by "…". A width too small even for "…"
// alone gives "…" (the clip of the box cuts it).
std::string cut_with_ellipsis(std::string_view text, float max_width,
                              const std::function<float(std::string_view)>& width_of);

// The byte offsets at which the UTF-8 characters of `text` start, and its size at the end.
std::vector<std::size_t> utf8_boundaries(std::string_view text);

} // namespace karv::gui
