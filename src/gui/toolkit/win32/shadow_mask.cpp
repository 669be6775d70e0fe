/*
 * Builds the shadow in three stages: each pixel's coverage is worked out from its distance to the
 * box's edge, box blurs along rows and columns spread it, and the result is rounded to bytes.
 * Values stay floats until the last stage, so the passes do not pile up byte rounding. The mask is
 * larger than the box by its margin on each side, so whoever draws it must shift it up and left by
 * that margin.
 */
#include "gui/toolkit/win32/shadow_mask.hpp"

#include <algorithm>
#include <cmath>

namespace karv::gui::win32 {

namespace {

// Coverage (0 to 1) of the pixel centred at (px, py) by the rounded box at the origin.
float coverage(float px, float py, float w, float h, const Corners& r) {
    float radius = 0;
    float cx = 0;
    float cy = 0;
    // A pixel inside a corner's square is measured from the centre of that corner's arc. Elsewhere
    // the radius stays 0 and the nearest straight edge decides.
    if (px < r.top_left && py < r.top_left) {
        radius = r.top_left, cx = r.top_left, cy = r.top_left;
    } else if (px > w - r.top_right && py < r.top_right) {
        radius = r.top_right, cx = w - r.top_right, cy = r.top_right;
    } else if (px > w - r.bottom_right && py > h - r.bottom_right) {
        radius = r.bottom_right, cx = w - r.bottom_right, cy = h - r.bottom_right;
    } else if (px < r.bottom_left && py > h - r.bottom_left) {
        radius = r.bottom_left, cx = r.bottom_left, cy = h - r.bottom_left;
    }
    float inside;
    if (radius > 0) {
        inside = radius - std::hypot(px - cx, py - cy);
    } else {
        inside = std::min(std::min(px, w - px), std::min(py, h - py));
    }
    // The distance is positive inside the shape. Adding 0.5 gives an edge one pixel wide: a centre
    // right on the edge gets 0.5, one half a pixel inside gets 1.
    return std::clamp(inside + 0.5f, 0.0f, 1.0f);
}

// One pass of a box blur of `radius` along rows (step 1) or columns (step = width).
void box_blur(std::vector<float>& values, int count, int lines, int step, int line_step,
              int radius) {
    // The results overwrite the source, so each line is copied first; otherwise blurred values
    // would leak into later sums.
    std::vector<float> line(count);
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        float* base = values.data() + static_cast<std::ptrdiff_t>(l) * line_step;
        for (int i = 0; i < count; ++i)
            line[i] = base[static_cast<std::ptrdiff_t>(i) * step];
        // The sum for index 0. Places beyond the line count as 0 but still count in the divisor,
        // so the ends fade out.
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < count) ? line[i] : 0.0f;
        for (int i = 0; i < count; ++i) {
            base[static_cast<std::ptrdiff_t>(i) * step] = sum * scale;
            // The window slides by one: a value leaves, another enters, and the cost does not grow
            // with the radius.
            int leaving = i - radius;
            int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= line[leaving];
            if (entering < count)
                sum += line[entering];
        }
    }
}

} // namespace

ShadowMask make_shadow_mask(int width, int height, const Corners& radii, float blur) {
    ShadowMask mask;
    const float sigma = std::max(0.0f, blur) / 2;
    // Three box blurs of radius r have the variance r (r + 1) of the Gaussian they stand for.
    const int box = static_cast<int>(std::lround((std::sqrt(1 + 4 * sigma * sigma) - 1) / 2));
    // Each pass spreads the shape by `box` pixels, so three need 3 * box, and one more is spare. A
    // blur of 12 gives sigma 6, (sqrt(145) - 1) / 2 = 5.52, box 6 and margin 19.
    mask.margin = 3 * box + 1;
    mask.width = std::max(0, width) + 2 * mask.margin;
    mask.height = std::max(0, height) + 2 * mask.margin;

    // Half the shorter side is the largest radius whose corners do not overlap: a 40 × 10 box
    // asked for radius 8 gets 5.
    const float limit = std::min(width, height) / 2.0f;
    Corners r{std::min(radii.top_left, limit), std::min(radii.top_right, limit),
              std::min(radii.bottom_right, limit), std::min(radii.bottom_left, limit)};
    std::vector<float> values(static_cast<std::size_t>(mask.width) * mask.height, 0.0f);
    // With a width or height of zero or less nothing is filled and the mask stays blank.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            values[static_cast<std::size_t>(y + mask.margin) * mask.width + x + mask.margin] =
                coverage(x + 0.5f, y + 0.5f, static_cast<float>(width), static_cast<float>(height),
                         r);
    // A blur below about 1.7 px rounds to box 0 and keeps the sharp edge.
    if (box > 0) {
        for (int pass = 0; pass < 3; ++pass) {
            // Along rows, neighbours are 1 apart and lines a mask width apart; for columns the two
            // swap.
            box_blur(values, mask.width, mask.height, 1, mask.width, box);
            box_blur(values, mask.height, mask.width, mask.width, 1, box);
        }
    }
    mask.alpha.resize(values.size());
    std::transform(values.begin(), values.end(), mask.alpha.begin(), [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    });
    return mask;
}

} // namespace karv::gui::win32
