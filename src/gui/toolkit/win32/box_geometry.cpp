/*
 * Builds Direct2D path geometries for boxes whose corners each have their own radius, and for the
 * border band inside such a box. Both public functions pass a callback to one builder, which opens
 * a path, lets the callback draw into its sink and closes it. One shared routine traces the
 * outlines, first cutting the radii to what the box can hold. The band is two such outlines in one
 * path, the inner one punching the hole.
 */
#include "gui/toolkit/win32/box_geometry.hpp"

#include <algorithm>

namespace karv::gui::win32 {

namespace {

// Radii larger than half the box's shorter side are cut to it.
Corners fitted(const Rect& box, const Corners& r) {
    // The outer max keeps the limit at zero for a box of negative size, as std::clamp needs a low
    // bound not above the high one. A 100 by 20 box has a limit of 10, so a radius of 16 becomes
    // 10.
    float limit = std::max(0.0f, std::min(box.width, box.height) / 2);
    return {std::clamp(r.top_left, 0.0f, limit), std::clamp(r.top_right, 0.0f, limit),
            std::clamp(r.bottom_right, 0.0f, limit), std::clamp(r.bottom_left, 0.0f, limit)};
}

// A quarter circle from the current point `from` to `to` around the box's `corner`, as the
// cubic Bezier curve that stands for it (Wine draws arc segments as straight lines).
void corner_to(ID2D1GeometrySink& sink, D2D1_POINT_2F from, D2D1_POINT_2F corner, D2D1_POINT_2F to,
               float radius) {
    // With a zero radius `from`, `corner` and `to` coincide, so this line has no length and the
    // two sides meet in a sharp corner.
    if (radius <= 0) {
        sink.AddLine(to);
        return;
    }
    constexpr float k = 0.5523f; // 4/3 (sqrt 2 - 1): the best fit of a cubic to a quarter circle
    // Each control point lies k of the way from an end of the arc to the corner. For radius 10 at
    // corner (100, 0) the ends are (90, 0) and (100, 10), and the control points (95.523, 0) and
    // (100, 4.477).
    auto toward = [](D2D1_POINT_2F a, D2D1_POINT_2F b) {
        return D2D1::Point2F(a.x + k * (b.x - a.x), a.y + k * (b.y - a.y));
    };
    sink.AddBezier(D2D1::BezierSegment(toward(from, corner), toward(to, corner), to));
}

void add_outline(ID2D1GeometrySink& sink, const Rect& box, const Corners& radii) {
    // The radii are fitted to the box passed here, which matters for the inner outline of a
    // border: its radii were derived from the outer box.
    Corners r = fitted(box, radii);
    const float left = box.x;
    const float top = box.y;
    const float right = box.right();
    const float bottom = box.bottom();
    auto point = D2D1::Point2F;
    // The figure runs clockwise from the left end of the top side, and each corner starts where
    // the side before it ended. The last corner comes back to this point.
    sink.BeginFigure(point(left + r.top_left, top), D2D1_FIGURE_BEGIN_FILLED);
    sink.AddLine(point(right - r.top_right, top));
    corner_to(sink, point(right - r.top_right, top), point(right, top),
              point(right, top + r.top_right), r.top_right);
    sink.AddLine(point(right, bottom - r.bottom_right));
    corner_to(sink, point(right, bottom - r.bottom_right), point(right, bottom),
              point(right - r.bottom_right, bottom), r.bottom_right);
    sink.AddLine(point(left + r.bottom_left, bottom));
    corner_to(sink, point(left + r.bottom_left, bottom), point(left, bottom),
              point(left, bottom - r.bottom_left), r.bottom_left);
    sink.AddLine(point(left, top + r.top_left));
    corner_to(sink, point(left, top + r.top_left), point(left, top), point(left + r.top_left, top),
              r.top_left);
    sink.EndFigure(D2D1_FIGURE_END_CLOSED);
}

template <typename AddFigures>
ComPtr<ID2D1PathGeometry> build(ID2D1Factory& factory, AddFigures add) {
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(factory.CreatePathGeometry(&path)) || FAILED(path->Open(&sink)))
        return nullptr;
    // Under the alternate rule an area is filled when an odd number of outlines surround it, so
    // both outlines of a border can run in the same direction.
    sink->SetFillMode(D2D1_FILL_MODE_ALTERNATE);
    add(*sink.Get());
    // The sink's drawing calls return nothing; an error in them shows up only here.
    if (FAILED(sink->Close()))
        return nullptr;
    return path;
}

} // namespace

ComPtr<ID2D1PathGeometry> rounded_box(ID2D1Factory& factory, const Rect& box,
                                      const Corners& radii) {
    return build(factory, [&](ID2D1GeometrySink& sink) { add_outline(sink, box, radii); });
}

ComPtr<ID2D1PathGeometry> border_band(ID2D1Factory& factory, const Rect& box, const Corners& radii,
                                      const Edges& widths) {
    Rect inner{box.x + widths.left, box.y + widths.top, box.width - widths.left - widths.right,
               box.height - widths.top - widths.bottom};
    Corners outer = fitted(box, radii);
    // The inner radius is the fitted outer one less the thicker of the two sides that meet there:
    // radius 8 with a left side of 1 and a top of 3 gives 5. Sides thicker than the radius give a
    // sharp inner corner.
    Corners inner_radii{std::max(0.0f, outer.top_left - std::max(widths.left, widths.top)),
                        std::max(0.0f, outer.top_right - std::max(widths.right, widths.top)),
                        std::max(0.0f, outer.bottom_right - std::max(widths.right, widths.bottom)),
                        std::max(0.0f, outer.bottom_left - std::max(widths.left, widths.bottom))};
    return build(factory, [&](ID2D1GeometrySink& sink) {
        // When opposite sides use up the box, as with 5 left and 5 right in a width of 10, there
        // is no inner outline and the whole box is filled.
        add_outline(sink, box, outer);
        // The alternate fill leaves the inner outline's area empty.
        if (inner.width > 0 && inner.height > 0)
            add_outline(sink, inner, inner_radii);
    });
}

} // namespace karv::gui::win32
