#include "fake_painter.hpp"
#include "tree_search.hpp"

#include "gui/toolkit/interaction.hpp"
#include "gui/toolkit/layout.hpp"
#include "gui/toolkit/render.hpp"
#include "gui/ui/blocks.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace karv::gui {
namespace {

using testing::FakePainter;
using testing::node_by_id;

// Text at the default 14 px: 7 px per character, 17.5 px per line.
constexpr float line = 17.5f;

Element box(std::string id, float w, float h) {
    return div().id(std::move(id)).size(px(w), px(h));
}

struct Expect {
    std::string id;
    Rect rect;
};

struct LayoutCase {
    std::string name;
    Size viewport;
    std::function<Element()> build;
    std::vector<Expect> expected;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, PlacesEveryElement) {
    const LayoutCase& c = GetParam();
    FakePainter painter;
    Element root = c.build();
    layout(root, c.viewport, painter);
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
                                                            return div().child(
                                                                div().id("half").size(
                                                                    percent(50), percent(100)));
                                                        },
                                                        {{"half", {0, 0, 200, 300}}}},
                                             LayoutCase{"absolute_layer_covers_and_centres",
                                                        {400, 300},
                                                        [] {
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
                                                     return div().child(
                                                         div().id("para").width(px(100)).child(
                                                             "aaaa bbbb cccc dddd"));
                                                 },
                                                 {{"para", {0, 0, 100, 2 * line}}}},
                                             LayoutCase{
                                                 "text_in_a_row_shrinks_and_wraps",
                                                 {100, 300},
                                                 [] {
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
                                                     Element rows =
                                                         div().id("area").grow().overflow_hidden();
                                                     for (int i = 0; i < 50; ++i)
                                                         rows.child(div().height(px(20)));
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
                                                            Element log = div()
                                                                              .id("log")
                                                                              .height(px(100))
                                                                              .overflow_hidden()
                                                                              .justify_end();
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
                                                            auto clipped = [](std::string id,
                                                                              float w) {
                                                                return div()
                                                                    .id(std::move(id))
                                                                    .overflow_x_hidden()
                                                                    .child(box("", w, 10));
                                                            };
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
                             return info.param.name;
                         });

// What is cut off by a clipping ancestor is neither drawn nor hit.
TEST(LayoutClip, ClippedPartsAreNotVisibleNorHit) {
    FakePainter painter;
    Element root = div().child(div().id("clip").height(px(50)).overflow_hidden().child(
        div().id("inner").height(px(100)).on_click([] {})));
    layout(root, {200, 200}, painter);
    const Node& inner = node_by_id(root, "inner");
    EXPECT_FLOAT_EQ(inner.computed.rect.height, 100);
    EXPECT_FLOAT_EQ(inner.computed.visible.height, 50);

    auto hit_inside = hit_chain(root, {10, 40});
    ASSERT_FALSE(hit_inside.empty());
    EXPECT_EQ(hit_inside.back().key, "inner");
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
    Element root = div().id("root").size_full().child(
        div().id("row").flex_row().child(box("left", 50, 20)).child(box("right", 50, 20)));
    layout(root, {200, 100}, painter);
    const HitCase cases[] = {
        {{0, 0}, "left"},   {{49.5f, 19.5f}, "left"}, {{50, 10}, "right"}, {{99.9f, 0}, "right"},
        {{100, 10}, "row"}, {{10, 20}, "root"},       {{200, 50}, ""},     {{10, 100}, ""},
    };
    for (const auto& c : cases) {
        auto chain = hit_chain(root, c.point);
        std::string hit = chain.empty() ? "" : chain.back().key;
        EXPECT_EQ(hit, c.key) << c.point.x << "," << c.point.y;
    }
}

// Text sizes: px and rem are fixed, an unset size inherits, and a rem never follows the root.
TEST(LayoutText, SizesInheritAndRemStaysSixteenPixels) {
    FakePainter painter;
    Element root =
        div()
            .text_size(px(14 * 2.5f))
            .child(div().id("plain").child("a"))
            .child(div().id("small").text_size(rem(0.875)).child("b"))
            .child(div().id("bold").bold().font_family(FontFamily::Monospace).child("c"));
    layout(root, {300, 300}, painter);
    auto font_of_text = [&](std::string_view id) {
        return node_by_id(root, id).children.front().node().computed.font;
    };
    EXPECT_FLOAT_EQ(font_of_text("plain").size_px, 35);
    EXPECT_FLOAT_EQ(font_of_text("small").size_px, 14);
    EXPECT_EQ(font_of_text("bold").weight, 700);
    EXPECT_EQ(font_of_text("bold").family, FontFamily::Monospace);
    EXPECT_FLOAT_EQ(node_by_id(root, "plain").computed.rect.height, 35 * 1.25f);
}

// A 140 px cell holding a longer text: one line, drawn cut with "…" inside 140 px.
TEST(LayoutText, CellCutsLongTextWithEllipsisAt140Px) {
    FakePainter painter;
    std::string name = "a-machine-with-a-rather-long-name";
    Element root = div().child(div().flex_row().child(ui_cell(name, 140)).child(ui_cell("x", 70)));
    layout(root, {600, 200}, painter);
    paint(root, painter);
    const auto* op = painter.text_op(name);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->fit, TextFit::Ellipsis);
    EXPECT_FLOAT_EQ(op->box.width, 140);
    EXPECT_FLOAT_EQ(op->box.height, line);
    const auto* next = painter.text_op("x");
    ASSERT_NE(next, nullptr);
    EXPECT_FLOAT_EQ(next->box.x, 140);

    std::string shown = cut_with_ellipsis(name, op->box.width, [&](std::string_view t) {
        return FakePainter::line_width(t, op->font);
    });
    EXPECT_EQ(shown, "a-machine-with-a-ra\xE2\x80\xA6"); // 19 characters and "…" = 140 px
    EXPECT_LE(FakePainter::line_width(shown, op->font), 140);
}

TEST(TextCut, CutsOnWholeCharactersAndKeepsWhatFits) {
    auto width = [](std::string_view t) {
        return static_cast<float>(utf8_boundaries(t).size() - 1) * 10;
    };
    struct Case {
        std::string text;
        float max;
        std::string expected;
    };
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
