/*
 * Checks the layout engine, hit testing and painting on small element trees. A test builds a tree,
 * calls layout with a viewport and a FakePainter, and then reads the computed results from the
 * nodes, asks hit_chain what lies under a point, or calls paint and examines the operations the
 * painter recorded. Layout has to come first, since paint and hit_chain get no viewport and work
 * from what it left in the tree. The fake painter's fixed character width makes text sizes exact,
 * so expected rectangles can be worked out by hand.
 */
#include "fake_painter.hpp"
#include "tree_search.hpp"

#include "gui/toolkit/interaction.hpp"
#include "gui/toolkit/layout.hpp"
#include "gui/toolkit/render.hpp"
#include "gui/ui/blocks.hpp"
#include "gui/ui/palette.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace karv::gui {
namespace {

using testing::FakePainter;
using testing::node_by_id;

// Text at the default 14 px: 7 px per character, 17.5 px per line.
constexpr float line = 17.5f;

// An element of fixed size that a test can find again by its id. Both sides are set, so neither
// stretching nor shrinking changes it, which makes it a reliable block for the sums in the cases
// below.
Element box(std::string id, float w, float h) {
    return div().id(std::move(id)).size(px(w), px(h));
}

// The rectangle is given as x, y, width and height, and the id must belong to an element of the
// case's tree.
struct Expect {
    std::string id;
    Rect rect;
};

// One row of the layout table. The tree comes from a function because layout writes its results
// into the nodes, so a run needs a fresh tree of its own. Elements that are not listed in expected
// are not checked.
struct LayoutCase {
    std::string name;
    Size viewport;
    std::function<Element()> build;
    std::vector<Expect> expected;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it a failure would show the raw bytes of the struct, so it must stay in the namespace of
// LayoutCase.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// Carries no state: the parameter alone describes a case, and the cases are supplied by the
// instantiation below.
class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, PlacesEveryElement) {
    const LayoutCase& c = GetParam();
    FakePainter painter;
    Element root = c.build();
    layout(root, c.viewport, painter);
    // The id is attached to every comparison, since one case checks several elements and the
    // numbers alone would not tell which one is off.
    for (const auto& e : c.expected) {
        const Rect& r = node_by_id(root, e.id).computed.rect;
        EXPECT_FLOAT_EQ(r.x, e.rect.x) << e.id;
        EXPECT_FLOAT_EQ(r.y, e.rect.y) << e.id;
        EXPECT_FLOAT_EQ(r.width, e.rect.width) << e.id;
        EXPECT_FLOAT_EQ(r.height, e.rect.height) << e.id;
    }
}

INSTANTIATE_TEST_SUITE_P(Flex, LayoutTable,
                         ::
                             testing::Values(LayoutCase{"row_gap_and_padding",
                                                        {300, 100},
                                                        [] {
                                                            // The padding moves a to 10,10, and b starts at 10 +
                                                            // 20 + 5 = 35. The row's height follows its tallest
                                                            // child, 10 + 12 + 10 = 32, and its width stretches
                                                            // to the viewport's 300. With items_start, a keeps
                                                            // its own height of 10.
                                                            return div().child(
                                                                div()
                                                                    .id("row")
                                                                    .flex_row()
                                                                    .items_start()
                                                                    .padding(px(10))
                                                                    .gap(px(5))
                                                                    .child(box("a", 20, 10))
                                                                    .child(box("b", 30, 12)));
                                                        },
                                                        {{"row", {0, 0, 300, 32}},
                                                         {"a", {10, 10, 20, 10}},
                                                         {"b", {35, 10, 30, 12}}}},
                                             LayoutCase{"padding_per_side_and_border",
                                                        {300, 100},
                                                        [] {
                                                            // Border and padding add up: the child starts at 2 +
                                                            // 3 = 5 from the left and 2 + 4 = 6 from the top.
                                                            // The height is 2 + 4 + 10 + 2 = 18, because the
                                                            // sides without a padding of their own still have
                                                            // the border.
                                                            return div().child(
                                                                div()
                                                                    .id("outer")
                                                                    .padding_left(px(3))
                                                                    .padding_top(px(4))
                                                                    .border(2)
                                                                    .child(box("in", 10, 10)));
                                                        },
                                                        {{"outer", {0, 0, 300, 18}},
                                                         {"in", {5, 6, 10, 10}}}},
                                             LayoutCase{"grow_shares_free_width",
                                                        {200, 50},
                                                        [] {
                                                            // The fixed box leaves 200 - 50 = 150 px, which is
                                                            // split into 1 + 3 = 4 shares of 37.5 px. So one
                                                            // gets 37.5 px and three gets 112.5 px, starting at
                                                            // 50 + 37.5 = 87.5. The growing items have no height
                                                            // and stretch to the row's 50 px; the fixed box
                                                            // stays 10 px high.
                                                            return div()
                                                                .flex_row()
                                                                .child(box("fixed", 50, 10))
                                                                .child(div().id("one").grow(1))
                                                                .child(div().id("three").grow(3));
                                                        },
                                                        {{"fixed", {0, 0, 50, 10}},
                                                         {"one", {50, 0, 37.5f, 50}},
                                                         {"three", {87.5f, 0, 112.5f, 50}}}},
                                             LayoutCase{"spacer_pushes_to_the_right_end",
                                                        {300, 40},
                                                        [] {
                                                            // The growing element in the middle takes the 300 -
                                                            // 40 - 40 - 2 * 8 = 204 px that are left, so the
                                                            // right box ends exactly at 300. Centring works per
                                                            // item: (40 - 20) / 2 = 10 for the left box and (40
                                                            // - 10) / 2 = 15 for the right one.
                                                            return div()
                                                                .flex_row()
                                                                .items_center()
                                                                .gap(px(8))
                                                                .child(box("left", 40, 20))
                                                                .child(div().grow())
                                                                .child(box("right", 40, 10));
                                                        },
                                                        {{"left", {0, 10, 40, 20}},
                                                         {"right", {260, 15, 40, 10}}}},
                                             LayoutCase{
                                                 "wrap_moves_what_does_not_fit_to_a_new_line",
                                                 {100, 200},
                                                 [] {
                                                     // Two boxes and a gap take 40 + 10 + 40 = 90 px of
                                                     // 100; a third would need 140, so it opens a second
                                                     // line. The gap also separates the lines, which puts
                                                     // w3 at 20 + 10 = 30 and makes the bar 50 px high.
                                                     return div().child(
                                                         div()
                                                             .id("bar")
                                                             .flex_row()
                                                             .flex_wrap()
                                                             .gap(px(10))
                                                             .child(box("w1", 40, 20))
                                                             .child(box("w2", 40, 20))
                                                             .child(box("w3", 40, 20)));
                                                 },
                                                 {{"bar", {0, 0, 100, 50}},
                                                  {"w1", {0, 0, 40, 20}},
                                                  {"w2", {50, 0, 40, 20}},
                                                  {"w3", {0, 30, 40, 20}}}},
                                             LayoutCase{"percentages_of_the_container",
                                                        {400, 300},
                                                        [] {
                                                            // Percentages need a container of known size. The
                                                            // root has no size of its own and takes the
                                                            // viewport's, so half of 400 and all of 300 can be
                                                            // worked out for its child.
                                                            return div().child(
                                                                div().id("half").size(
                                                                    percent(50), percent(100)));
                                                        },
                                                        {{"half", {0, 0, 200, 300}}}},
                                             LayoutCase{"absolute_layer_covers_and_centres",
                                                        {400, 300},
                                                        [] {
                                                            // The absolute layer is out of the flow: it takes no
                                                            // room from the page, which keeps its full 300 px,
                                                            // and it starts at the top left corner instead of
                                                            // below the page. Its own child is centred at (400 -
                                                            // 100) / 2 = 150 and (300 - 50) / 2 = 125.
                                                            return div()
                                                                .child(box("page", 400, 300))
                                                                .child(div()
                                                                           .id("scrim")
                                                                           .absolute()
                                                                           .top(px(0))
                                                                           .left(px(0))
                                                                           .size_full()
                                                                           .flex_row()
                                                                           .items_center()
                                                                           .justify_center()
                                                                           .child(box("dialog", 100,
                                                                                      50)));
                                                        },
                                                        {{"page", {0, 0, 400, 300}},
                                                         {"scrim", {0, 0, 400, 300}},
                                                         {"dialog", {150, 125, 100, 50}}}},
                                             LayoutCase{
                                                 "min_and_max_width_bound_a_centred_box",
                                                 {1000, 600},
                                                 [] {
                                                     // "ok" is 14 px wide and is raised to 360, while the
                                                     // long text wants 151 * 7 = 1057 px and is held at
                                                     // 620. Together they take 980 of 1000 px, so
                                                     // centring leaves 10 px on the left, and the second
                                                     // box starts at 10 + 360 = 370. The heights are
                                                     // centred one by one: (600 - 17.5) / 2 = 291.25 and
                                                     // (600 - 35) / 2 = 282.5.
                                                     return div()
                                                         .flex_row()
                                                         .items_center()
                                                         .justify_center()
                                                         .child(div()
                                                                    .id("short")
                                                                    .min_width(px(360))
                                                                    .max_width(px(620))
                                                                    .child("ok"))
                                                         .child(div()
                                                                    .id("long")
                                                                    .min_width(px(360))
                                                                    .max_width(px(620))
                                                                    .child(std::string(100, 'x') +
                                                                           " " +
                                                                           std::string(50, 'y')));
                                                 },
                                                 // 101 + 50 characters at 7 px do not fit 620 px:
                                                 // two lines.
                                                 {{"short", {10, 291.25f, 360, line}},
                                                  {"long", {370, 282.5f, 620, 2 * line}}}},
                                             LayoutCase{
                                                 "word_wrap_in_a_fixed_width",
                                                 {400, 300},
                                                 [] {
                                                     // A line of 100 px holds 14 characters (98 px),
                                                     // which is just "aaaa bbbb cccc"; the last word
                                                     // moves to a second line, and the height grows to 35
                                                     // px.
                                                     return div().child(
                                                         div().id("para").width(px(100)).child(
                                                             "aaaa bbbb cccc dddd"));
                                                 },
                                                 {{"para", {0, 0, 100, 2 * line}}}},
                                             LayoutCase{
                                                 "text_in_a_row_shrinks_and_wraps",
                                                 {100, 300},
                                                 [] {
                                                     // The element around the text has no width, so it
                                                     // may become narrower than the text on one line. The
                                                     // icon has a fixed size and gives up nothing, so the
                                                     // text alone has to adapt.
                                                     return div().child(
                                                         div()
                                                             .id("row")
                                                             .flex_row()
                                                             .child(box("icon", 30, 10))
                                                             .child(div().id("t").child(
                                                                 "aaaa bbbb cccc")));
                                                 },
                                                 // 14 characters (98 px) do not fit the 70 px left:
                                                 // "aaaa bbbb" / "cccc".
                                                 {{"icon", {0, 0, 30, 10}}, {"t", {30, 0, 70, 2 * line}}}},
                                             LayoutCase{
                                                 "fixed_widths_stay_fixed_in_a_narrow_row",
                                                 {100, 50},
                                                 [] {
                                                     // The two boxes need 160 px in a row of 100. A set
                                                     // width is not reduced, so c2 keeps its 80 px and
                                                     // runs past the right edge, to 160.
                                                     return div()
                                                         .flex_row()
                                                         .child(box("c1", 80, 10))
                                                         .child(box("c2", 80, 10));
                                                 },
                                                 {{"c1", {0, 0, 80, 10}}, {"c2", {80, 0, 80, 10}}}},
                                             LayoutCase{
                                                 "growing_clipped_area_shrinks_to_leave_fixed_"
                                                 "parts_in_view",
                                                 {300, 400},
                                                 [] {
                                                     // The area's rows add up to 50 * 20 = 1000 px, far
                                                     // more than the window. Because the area clips, it
                                                     // may become smaller than its content; without that
                                                     // it would push the log and the status line out of
                                                     // view.
                                                     Element rows =
                                                         div().id("area").grow().overflow_hidden();
                                                     for (int i = 0; i < 50; ++i)
                                                         rows.child(div().height(px(20)));
                                                     // The three other parts keep their heights, so the
                                                     // area gets 400 - 30 - 160 - 17.5 = 192.5 px. The
                                                     // log then starts at 222.5 and the status line at
                                                     // 382.5, ending at the window's lower edge.
                                                     return div()
                                                         .child(box("head", 300, 30))
                                                         .child(rows)
                                                         .child(div().id("log").height(px(160)))
                                                         .child(div().id("status").child("ready"));
                                                 },
                                                 {{"head", {0, 0, 300, 30}},
                                                  {"area", {0, 30, 300, 400 - 30 - 160 - line}},
                                                  {"log", {0, 400 - 160 - line, 300, 160}},
                                                  {"status", {0, 400 - line, 300, line}}}},
                                             LayoutCase{"end_justified_column_keeps_its_last_child_"
                                                        "at_the_bottom",
                                                        {300, 400},
                                                        [] {
                                                            // With justify_end, content that is too tall runs
                                                            // out at the top instead of the bottom, which keeps
                                                            // the newest lines of a log in view.
                                                            Element log = div()
                                                                              .id("log")
                                                                              .height(px(100))
                                                                              .overflow_hidden()
                                                                              .justify_end();
                                                            // Ten lines make 175 px in a box of 100. The last
                                                            // one ends at the lower edge, at 100 - 17.5 = 82.5,
                                                            // and the first starts above the box, at 100 - 175 =
                                                            // -75; negative positions are expected here.
                                                            for (int i = 0; i < 10; ++i)
                                                                log.child(
                                                                    div()
                                                                        .id("l" + std::to_string(i))
                                                                        .child("line"));
                                                            return div().child(log);
                                                        },
                                                        {{"l9", {0, 100 - line, 300, line}},
                                                         {"l0", {0, 100 - 10 * line, 300, line}}}},
                                             LayoutCase{"margins_and_end_alignment",
                                                        {200, 100},
                                                        [] {
                                                            // In a column, items_end moves the child to the
                                                            // right. Its margin is kept free at that edge, so it
                                                            // starts at 200 - 7 - 50 = 143, and the top margin
                                                            // moves it down by 5.
                                                            return div().items_end().child(
                                                                div()
                                                                    .id("m")
                                                                    .size(px(50), px(20))
                                                                    .margin_top(px(5))
                                                                    .margin_right(px(7)));
                                                        },
                                                        {{"m", {143, 5, 50, 20}}}},
                                             // 45 + 45 fits in 100, but not with the 20 px gap.
                                             LayoutCase{"wrap_counts_the_gap",
                                                        {100, 200},
                                                        [] {
                                                            // With the gap the boxes need 45 + 20 + 45 = 110 px,
                                                            // so g2 goes to a second line at 10 + 20 = 30.
                                                            return div().child(
                                                                div()
                                                                    .flex_row()
                                                                    .flex_wrap()
                                                                    .gap(px(20))
                                                                    .child(box("g1", 45, 10))
                                                                    .child(box("g2", 45, 10)));
                                                        },
                                                        {{"g1", {0, 0, 45, 10}},
                                                         {"g2", {0, 30, 45, 10}}}},
                                             // 75 px too many: the wider item gives up twice as
                                             // much as the narrower one.
                                             LayoutCase{"shrink_is_weighted_by_size",
                                                        {75, 100},
                                                        [] {
                                                            // Makes an item whose natural width comes from its
                                                            // content but which may shrink below it, because it
                                                            // clips sideways. A box with a width of its own
                                                            // would not shrink, so the case could not be built
                                                            // from box alone.
                                                            auto clipped = [](std::string id,
                                                                              float w) {
                                                                return div()
                                                                    .id(std::move(id))
                                                                    .overflow_x_hidden()
                                                                    .child(box("", w, 10));
                                                            };
                                                            // The items want 150 px and get 75. Their sizes
                                                            // weigh the loss 100 to 50, so the wide one gives up
                                                            // 50 px and the narrow one 25. Equal shares of 37.5
                                                            // px would leave 62.5 and 12.5 instead.
                                                            return div().child(
                                                                div()
                                                                    .flex_row()
                                                                    .items_start()
                                                                    .child(clipped("wide", 100))
                                                                    .child(clipped("narrow", 50)));
                                                        },
                                                        {{"wide", {0, 0, 50, 10}},
                                                         {"narrow", {50, 0, 25, 10}}}},
                                             LayoutCase{"space_between_puts_the_ends_at_the_edges",
                                                        {100, 100},
                                                        [] {
                                                            // The boxes use 30 of 100 px, and the other 70 are
                                                            // divided over the two spaces between them. At 35 px
                                                            // each, s2 starts at 10 + 35 = 45 and s3 at 45 + 10
                                                            // + 35 = 90, with nothing left over at either end.
                                                            return div().child(
                                                                div()
                                                                    .flex_row()
                                                                    .items_start()
                                                                    .justify_between()
                                                                    .child(box("s1", 10, 10))
                                                                    .child(box("s2", 10, 10))
                                                                    .child(box("s3", 10, 10)));
                                                        },
                                                        {{"s1", {0, 0, 10, 10}},
                                                         {"s2", {45, 0, 10, 10}},
                                                         {"s3", {90, 0, 10, 10}}}}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             // The case name becomes part of the test's name. GoogleTest accepts
                             // only letters, digits and underscores there and wants the names to
                             // be unique, so a new case must follow that.
                             return info.param.name;
                         });

// What is cut off by a clipping ancestor is neither drawn nor hit.
TEST(LayoutClip, ClippedPartsAreNotVisibleNorHit) {
    FakePainter painter;
    // The inner box is twice as high as the box that clips it. Its set height keeps it from
    // shrinking, so half of it really lies beyond the edge.
    Element root = div().child(div().id("clip").height(px(50)).overflow_hidden().child(
        div().id("inner").height(px(100)).on_click([] {})));
    layout(root, {200, 200}, painter);
    const Node& inner = node_by_id(root, "inner");
    // Two rectangles are kept per node: rect is the place layout gave it, and visible is the part
    // its clipping ancestors leave.
    EXPECT_FLOAT_EQ(inner.computed.rect.height, 100);
    EXPECT_FLOAT_EQ(inner.computed.visible.height, 50);

    // The last entry of the chain is the topmost element hit. The point at y = 40 lies within the
    // 50 visible pixels.
    auto hit_inside = hit_chain(root, {10, 40});
    ASSERT_FALSE(hit_inside.empty());
    EXPECT_EQ(hit_inside.back().key, "inner");
    // The point at y = 80 is inside the inner box's rect but outside its visible part. The root
    // fills the viewport, so the chain is not empty and just must not end in the inner box.
    auto hit_below = hit_chain(root, {10, 80});
    ASSERT_FALSE(hit_below.empty());
    EXPECT_NE(hit_below.back().key, "inner");

    paint(root, painter);
    int pushes = 0;
    for (const auto& op : painter.ops)
        if (op.kind == testing::PaintOp::Kind::PushClip) {
            ++pushes;
            EXPECT_FLOAT_EQ(op.box.height, 50);
        }
    // Only the clipping box may push a clip. One for its child as well would be an extra operation
    // without effect.
    EXPECT_EQ(pushes, 1);
}

struct HitCase {
    Point point;
    const char* key; // the topmost element hit; empty: none
};

// A box covers its left and top edges but not its right and bottom ones, so two boxes side by
// side never both take a point.
TEST(LayoutHit, EdgesBelongToOneBoxOnly) {
    FakePainter painter;
    // The row has no width and stretches to the window's 200 px, while its boxes cover only the
    // first 100. That leaves a part of the row without boxes, and below 20 px a part of the root
    // without the row.
    Element root = div().id("root").size_full().child(
        div().id("row").flex_row().child(box("left", 50, 20)).child(box("right", 50, 20)));
    layout(root, {200, 100}, painter);
    // The point at x = 50 lies on the shared edge and goes to the right box alone. At x = 100 the
    // right box has ended and the row is hit; at y = 20 the row has ended and the root is hit. The
    // window's own far edges, x = 200 and y = 100, hit nothing.
    const HitCase cases[] = {
        {{0, 0}, "left"},   {{49.5f, 19.5f}, "left"}, {{50, 10}, "right"}, {{99.9f, 0}, "right"},
        {{100, 10}, "row"}, {{10, 20}, "root"},       {{200, 50}, ""},     {{10, 100}, ""},
    };
    for (const auto& c : cases) {
        auto chain = hit_chain(root, c.point);
        // An empty chain has no last entry to read, so it is turned into the empty key that the
        // table uses for no hit.
        std::string hit = chain.empty() ? "" : chain.back().key;
        EXPECT_EQ(hit, c.key) << c.point.x << "," << c.point.y;
    }
}

// Text sizes: px and rem are fixed, an unset size inherits, and a rem never follows the root.
TEST(LayoutText, SizesInheritAndRemStaysSixteenPixels) {
    FakePainter painter;
    // The root's 14 * 2.5 = 35 px stand for text enlarged to 250%. The small child sets its own
    // size in rem, and the other two leave it unset.
    Element root =
        div()
            .text_size(px(14 * 2.5f))
            .child(div().id("plain").child("a"))
            .child(div().id("small").text_size(rem(0.875)).child("b"))
            .child(div().id("bold").bold().font_family(FontFamily::Monospace).child("c"));
    layout(root, {300, 300}, painter);
    // The size is read from the text node inside the element, since that is the font the text is
    // measured and drawn with. It relies on the text being the element's first child.
    auto font_of_text = [&](std::string_view id) {
        return node_by_id(root, id).children.front().node().computed.font;
    };
    EXPECT_FLOAT_EQ(font_of_text("plain").size_px, 35);
    // 0.875 rem is 0.875 * 16 = 14 px. Taken from the root's 35 px it would be 30.625.
    EXPECT_FLOAT_EQ(font_of_text("small").size_px, 14);
    EXPECT_EQ(font_of_text("bold").weight, 700);
    EXPECT_EQ(font_of_text("bold").family, FontFamily::Monospace);
    // The line height follows the inherited size as well: 35 * 1.25 = 43.75 px for one line.
    EXPECT_FLOAT_EQ(node_by_id(root, "plain").computed.rect.height, 35 * 1.25f);
}

// A 140 px cell holding a longer text: one line, drawn cut with "…" inside 140 px.
TEST(LayoutText, CellCutsLongTextWithEllipsisAt140Px) {
    FakePainter painter;
    // The name has 33 characters, or 231 px, so it cannot fit a cell of 140 px.
    std::string name = "a-machine-with-a-rather-long-name";
    Element root = div().child(div().flex_row().child(ui_cell(name, 140)).child(ui_cell("x", 70)));
    layout(root, {600, 200}, painter);
    paint(root, painter);
    // The operation is found by the uncut name: the view hands over the whole text together with
    // the box and the fit, and leaves the cutting to the painter.
    const auto* op = painter.text_op(name);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->fit, TextFit::Ellipsis);
    EXPECT_FLOAT_EQ(op->box.width, 140);
    EXPECT_FLOAT_EQ(op->box.height, line);
    const auto* next = painter.text_op("x");
    ASSERT_NE(next, nullptr);
    // The second cell starts right at 140, so the long name neither widens its own cell nor moves
    // its neighbour.
    EXPECT_FLOAT_EQ(next->box.x, 140);

    // The fake painter records the request without cutting, so the test does the cutting itself,
    // with the recorded width and the same character width that layout used.
    std::string shown = cut_with_ellipsis(name, op->box.width, [&](std::string_view t) {
        return FakePainter::line_width(t, op->font);
    });
    EXPECT_EQ(shown, "a-machine-with-a-ra\xE2\x80\xA6"); // 19 characters and "…" = 140 px
    EXPECT_LE(FakePainter::line_width(shown, op->font), 140);
}

TEST(TextCut, CutsOnWholeCharactersAndKeepsWhatFits) {
    // Ten pixels for each character. The boundaries include both ends of the text, so there is one
    // more of them than there are characters; "é" has two bytes but counts once.
    auto width = [](std::string_view t) {
        return static_cast<float>(utf8_boundaries(t).size() - 1) * 10;
    };
    struct Case {
        std::string text;
        float max;
        std::string expected;
    };
    // The "…" takes 10 px of the limit as well: at 50 px four letters remain, and at 30 px two. In
    // "ab   cdefgh" five characters would fit before it, but three of them are spaces at the cut
    // and are dropped. When the limit is below 10 px, "…" is returned all the same, so the result
    // can be wider than the limit.
    for (const auto& c : std::vector<Case>{
             {"short", 50, "short"},                                  // fits exactly
             {"abcdef", 50, "abcd\xE2\x80\xA6"},                      // four and "…"
             {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 30, // "éééééé"
              "\xC3\xA9\xC3\xA9\xE2\x80\xA6"},
             {"ab   cdefgh", 60, "ab\xE2\x80\xA6"}, // no spaces before "…"
             {"abc", 5, "\xE2\x80\xA6"},            // not even "…" fits
         }) {
        EXPECT_EQ(cut_with_ellipsis(c.text, c.max, width), c.expected) << c.text;
    }
}

} // namespace
} // namespace karv::gui

namespace karv::gui {
namespace {

using testing::PaintOp;

// The cover test finds the box's fills among the painted operations by this colour, so no child in
// its cases may use it.
constexpr Color kGrey = rgb(244, 244, 245);

// One arrangement over the grey box: children makes the first child, and the test adds a dark one
// after it that takes the remaining room.
struct CoverCase {
    const char* name;
    std::function<Element()> children; // the box's only child: a column or row of strips
    bool filled;                       // whether the grey box is still filled whole
};

// Has no width, so in a column it stretches over the full width of the box. Only its height
// decides how much the second child gets.
Element strip(float height, Color color) {
    return div().height(px(height)).bg(color);
}

// A box whose opaque children paint over all of it is not filled: only thin seams of its colour
// stay under the lines where they meet, for the edge smoothing of the painter.
TEST(LayoutPaint, AFillThatOpaqueChildrenCoverIsNotPainted) {
    // The first two cases hide the box completely and the others let some grey through: a 3 px
    // gap, half transparency, the cut corners of a rounded strip, or a hover look. The last strip
    // is opaque at rest, but its hover background would show the grey, so the box must stay
    // filled. At 40.5 px the first pair meets in the middle of a pixel, where smoothing needs the
    // colour below.
    const CoverCase cases[] = {
        {"stacked_strips", [] { return strip(40.5f, palette::white); }, false},
        {"side_by_side", [] { return div().width(px(80)).bg(rgb(1, 2, 3)); }, false},
        {"a_gap_between", [] { return strip(40, palette::white).margin_bottom(px(3)); }, true},
        {"a_translucent_strip", [] { return strip(40, rgba(0, 0, 0, 0.5f)); }, true},
        {"a_rounded_strip", [] { return strip(40, palette::white).rounded(px(4)); }, true},
        {"a_hover_look_that_lets_through",
         [] { return strip(40, palette::white).hover({.background = rgba(0, 0, 0, 0.2f)}); }, true},
    };
    for (const auto& c : cases) {
        // The case's name chooses the direction, so renaming this case means changing the text
        // here too.
        bool row = std::string(c.name) == "side_by_side";
        Element box = div().id("box").size_full().bg(kGrey);
        if (row)
            box.flex_row();
        // The growing child takes whatever the first leaves, for example 100 - 40.5 = 59.5 px, so
        // the two cover the box without a rest unless a margin holds them apart.
        box.child(c.children()).child(div().grow().bg(rgb(28, 28, 31)));
        Element root = div().child(box);
        FakePainter painter;
        layout(root, {200, 100}, painter);
        paint(root, painter);
        float grey_area = 0;
        bool whole = false;
        for (const auto& op : painter.ops) {
            if (op.kind != PaintOp::Kind::Fill || !(op.color == kGrey))
                continue;
            // The areas are added up because seams may come as several thin fills; whole looks for
            // a single fill of the box's full 200 by 100 px.
            grey_area += op.box.width * op.box.height;
            whole = whole || (op.box.width == 200 && op.box.height == 100);
        }
        EXPECT_EQ(whole, c.filled) << c.name;
        // Seams are allowed but must stay small: at most a fifth of the box, 4000 of 20000 square
        // pixels. A fill cut into large pieces would pass the check for a whole fill but fail
        // here.
        if (!c.filled)
            EXPECT_LE(grey_area, 200 * 100 * 0.2f) << c.name;
    }
}

// The dialog layer dims the window without shading it all once more: what lies below is painted
// in the colours that show through the layer (white through 35 % black is 166 grey), the layer
// paints no fill, and the dialog above it keeps its own colours and each shadow once. A layer
// that leaves part of the window uncovered is painted as it is.
TEST(LayoutPaint, ADialogsDimLayerIsPaintedIntoWhatLiesBelowIt) {
    for (bool whole_window : {true, false}) {
        SCOPED_TRACE(whole_window ? "over the whole window" : "over part of it");
        Element page = div().grow().bg(palette::white).text_color(rgb(255, 0, 0)).child("Page");
        Element scrim = ui_dialog_scrim();
        // At half the window's width the layer leaves the right part of the page uncovered, so the
        // page cannot be painted in dimmed colours as a whole.
        if (!whole_window)
            scrim.size(percent(50), percent(100));
        // The page is opaque and fills the root, so the root's grey is hidden and must not appear
        // among the whole fills below. The layer is added after the page and therefore lies on
        // top.
        Element root = div().size_full().bg(kGrey).child(std::move(page));
        root.child(scrim.child(ui_dialog_box().text_color(rgb(0, 0, 0)).child("Sure?")));
        FakePainter painter;
        layout(root, {400, 300}, painter);
        paint(root, painter);
        int shadows = 0;
        std::vector<Color> whole_fills;
        for (const auto& op : painter.ops) {
            // The comparison adds 1 for each shadow and 0 for any other operation.
            shadows += op.kind == PaintOp::Kind::Shadow;
            // Just fills of the full 400 by 300 px are collected, so the dialog's own fill is left
            // out, and so is the layer's when it covers half the window.
            if (op.kind == PaintOp::Kind::Fill && op.box.width == 400 && op.box.height == 300)
                whole_fills.push_back(op.color);
        }
        // The dialog box casts two shadows. Painting the dialog once for the dimmed pass and again
        // above it would give four.
        EXPECT_EQ(shadows, 2);
        ASSERT_NE(painter.text_op("Page"), nullptr);
        ASSERT_NE(painter.text_op("Sure?"), nullptr);
        EXPECT_EQ(painter.text_op("Sure?")->color, rgb(0, 0, 0));
        if (whole_window) {
            // White under 35 % black keeps 65 % of its value, 255 * 0.65 = 165.75, rounded to 166.
            // A second entry would mean that the root or the layer had filled the window too.
            EXPECT_EQ(whole_fills, std::vector<Color>{rgb(166, 166, 166)})
                << "the page seen through the layer, and no fill of the layer's own";
            // Text is dimmed like fills: red 255 becomes 166, and the channels at 0 stay there.
            EXPECT_EQ(painter.text_op("Page")->color, rgb(166, 0, 0));
        } else {
            // Here the page keeps its own white and red, and the dimming is left to the layer's
            // own, narrower fill.
            EXPECT_EQ(whole_fills, std::vector<Color>{palette::white});
            EXPECT_EQ(painter.text_op("Page")->color, rgb(255, 0, 0));
        }
    }
}

// A shadow may leave out what its box's opaque fill paints over right after: never the rounded
// corners or the smoothed edge, and nothing under a box that lets light through.
TEST(LayoutPaint, AShadowLeavesOutOnlyWhatItsOpaqueBoxHides) {
    for (bool opaque : {true, false}) {
        SCOPED_TRACE(opaque ? "opaque box" : "translucent box");
        Element box = ui_dialog_box().child("Sure?");
        // Half transparency is enough: the shadow would show through the box, so none of it may be
        // left out.
        if (!opaque)
            box.bg(rgba(255, 255, 255, 0.5f));
        Element root = div().size_full().child(ui_dialog_scrim().child(std::move(box)));
        FakePainter painter;
        layout(root, {400, 300}, painter);
        paint(root, painter);
        int shadows = 0;
        for (const auto& op : painter.ops) {
            if (op.kind != PaintOp::Kind::Shadow)
                continue;
            ++shadows;
            // hidden must be set exactly when the box is opaque. The check is fatal because the
            // lines below read its value.
            ASSERT_EQ(op.hidden.has_value(), opaque);
            if (!opaque)
                continue;
            // A rectangle moved in by the corner radius on all sides stays clear of the rounded
            // corners, and one more pixel keeps it off the smoothed edge. With a radius of 8, for
            // example, hidden would have to start at least 9 px inside the box.
            float inset = op.radii.top_left + 1;
            EXPECT_GT(op.radii.top_left, 0);
            EXPECT_GE(op.hidden->x, op.box.x + inset);
            EXPECT_GE(op.hidden->y, op.box.y + inset);
            EXPECT_LE(op.hidden->right(), op.box.right() - inset);
            EXPECT_LE(op.hidden->bottom(), op.box.bottom() - inset);
            // An empty rectangle placed well inside would meet the four limits above but leave out
            // nothing.
            EXPECT_GT(op.hidden->width, 0);
        }
        EXPECT_EQ(shadows, 2);
    }
}

// Rows like those of a list page, found by id and clickable. One is 17.5 px of text plus 2 px of
// padding above and below, so 21.5 px high, which the counts in the test below depend on.
Element list_rows(int count) {
    std::vector<Element> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(div()
                           .id("row-" + std::to_string(i))
                           .flex_row()
                           .padding_y(px(2))
                           .hover({.background = palette::light_background})
                           .on_click([] {})
                           .child(ui_cell("machine " + std::to_string(i), 120))
                           .child(ui_cell("Running", 80)));
    return div().children(std::move(rows));
}

// Rows below the edge of the box that clips them are neither laid out nor painted; what shows,
// and what the pointer hits, is the same as when every row is laid out.
TEST(LayoutPaint, RowsBelowAClippingEdgeAreNotLaidOutAndTheRestIsUnchanged) {
    // Builds the same 200 rows in two ways: cut lets layout stop at the clipping edge, and the
    // other tree forces it to handle every row and serves as the reference.
    auto build = [](bool cut) {
        Element rows = list_rows(200);
        rows.node().style.direction = Direction::Column;
        Element list = div().size(px(300), px(100)).overflow_hidden();
        // The children are moved out of their container, which is then dropped, so the rows sit
        // directly in the box that clips.
        if (cut) // the clipping box holds the rows itself
            return div().child(list.children(std::move(rows.node().children)));
        // Every row laid out: the rows sit in a box that does not clip, inside the one that does.
        return div().child(list.child(rows.size_full()));
    };
    // The trees need a painter each, since the recorded operations are compared one by one
    // afterwards.
    FakePainter cut_painter, whole_painter;
    Element cut = build(true);
    Element whole = build(false);
    layout(cut, {400, 300}, cut_painter);
    layout(whole, {400, 300}, whole_painter);

    int laid_out = 0;
    for (int i = 0; i < 200; ++i) {
        const Computed& c = node_by_id(cut, "row-" + std::to_string(i)).computed;
        const Computed& w = node_by_id(whole, "row-" + std::to_string(i)).computed;
        EXPECT_TRUE(w.laid_out);
        // A row that was skipped has no position worth comparing; how many may be skipped is
        // settled by the count after the loop.
        if (!c.laid_out)
            continue;
        ++laid_out;
        EXPECT_FLOAT_EQ(c.rect.y, w.rect.y) << i;
        EXPECT_FLOAT_EQ(c.rect.height, w.rect.height) << i;
        EXPECT_FLOAT_EQ(c.visible.height, w.visible.height) << i;
    }
    // 100 px of 21.5 px rows: five show, the fifth in part.
    EXPECT_EQ(laid_out, 5);

    paint(cut, cut_painter);
    paint(whole, whole_painter);
    // Equal counts also show that the reference paints nothing for rows outside the clip. The
    // check is fatal because the loop uses one index for both lists.
    ASSERT_EQ(cut_painter.ops.size(), whole_painter.ops.size());
    for (std::size_t i = 0; i < cut_painter.ops.size(); ++i) {
        EXPECT_EQ(cut_painter.ops[i].kind, whole_painter.ops[i].kind) << i;
        EXPECT_EQ(cut_painter.ops[i].text, whole_painter.ops[i].text) << i;
        EXPECT_FLOAT_EQ(cut_painter.ops[i].box.y, whole_painter.ops[i].box.y) << i;
    }
    EXPECT_NE(cut_painter.text_op("machine 4"), nullptr);
    EXPECT_EQ(cut_painter.text_op("machine 5"), nullptr);

    // The first three heights fall on rows 0, 2 and 4. At 100 the point is on the lower edge,
    // which no longer belongs to the box, and 150 is well below it.
    for (float y : {1.0f, 50.0f, 99.0f, 100.0f, 150.0f}) {
        auto a = hit_chain(cut, {10, y});
        auto b = hit_chain(whole, {10, y});
        std::string hit_a = a.empty() ? "" : a.back().key;
        std::string hit_b = b.empty() ? "" : b.back().key;
        // The element that takes the click is compared at every height, with an empty key where
        // there is none.
        EXPECT_EQ(click_target(a) ? click_target(a)->key : "",
                  click_target(b) ? click_target(b)->key : "")
            << y;
        // The topmost key is compared only where the reference hits a row, since its tree has one
        // box more and need not agree elsewhere.
        if (hit_b.rfind("row-", 0) == 0)
            EXPECT_EQ(hit_a, hit_b) << y;
    }
}

// A row that can give up height keeps every later row measured: they decide how much it gives.
TEST(LayoutPaint, RowsAreLaidOutWhereEarlierOnesMayShrink) {
    Element list = div().size(px(300), px(100)).overflow_hidden();
    // This item clips, so it may shrink below the 80 px of its content. The rows after it have set
    // heights and give up nothing.
    list.child(div().id("shrinking").overflow_hidden().child(div().height(px(80))));
    for (int i = 0; i < 10; ++i)
        list.child(div().id("row-" + std::to_string(i)).height(px(20)));
    Element root = div().child(list);
    FakePainter painter;
    layout(root, {400, 300}, painter);
    // All items want 80 + 10 * 20 = 280 px in a box of 100. The 180 px too many can come from the
    // first item alone, which gives up its whole 80. If layout had stopped after row-0, the sum
    // would be 80 + 20 = 100, nothing would seem to overflow, and the item would wrongly keep its
    // height.
    EXPECT_FLOAT_EQ(node_by_id(root, "shrinking").computed.rect.height, 0);
    // Row 9 ends up at 180, well below the edge, and must be laid out nevertheless, because its
    // height counted in that sum.
    EXPECT_TRUE(node_by_id(root, "row-9").computed.laid_out);
}

} // namespace
} // namespace karv::gui
