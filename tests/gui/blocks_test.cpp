/*
 * Checks the colours, text styles and geometry of the ui_ blocks by laying out small element trees
 * and painting them into a FakePainter, which records operations that the tests can search. The
 * tests read either those fills, strokes and texts or the computed rectangles of nodes found by
 * id. Layout has to come before painting, and both get the same painter. The expected numbers rest
 * on 1 rem being 16 px and on the fake text measure, where 14 px text takes 7 px a character and
 * 17.5 px a line.
 */
#include "fake_painter.hpp"
#include "tree_search.hpp"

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
using testing::PaintOp;

// Lays out and paints `block` under a root whose text size is 14 px × `zoom`.
FakePainter draw(Element block, float zoom, Interaction interaction = {}, Size size = {900, 400}) {
    FakePainter painter;
    // Size and colour are set on the root, so a block that sets neither shows the inherited
    // values: 14 px at zoom 1 and 35 px at zoom 2.5.
    Element root = div().text_size(px(14 * zoom)).text_color(palette::text).child(std::move(block));
    layout(root, size, painter);
    paint(root, painter, interaction);
    // The tree ends with this function and only the recorded operations leave it, so tests that
    // need a node's rectangle build their own root.
    return painter;
}

// One block and the look expected of its text. make is a function because draw consumes the
// element and each case is drawn twice; label is the text by which the paint operation is found.
struct TextCase {
    std::string name;
    std::function<Element()> make;
    std::string label;
    bool follows_zoom;
    Color color;
    int weight;
};

// Texts without a size of their own follow the zoom; those at 0.875 rem stay 14 px.
TEST(Blocks, TextSizesColoursAndWeightsAtTwoZoomLevels) {
    std::vector<TextCase> cases = {
        {"button", [] { return ui_button("b", "Label"); }, "Label", true, palette::text, 400},
        {"dimmed button", [] { return ui_button_disabled("b", "Label"); }, "Label", true,
         palette::disabled_text, 400},
        {"note", [] { return ui_note("No machines."); }, "No machines.", true, palette::muted_text,
         400},
        {"heading", [] { return ui_heading("Proxy"); }, "Proxy", true, palette::text, 700},
        {"hint", [] { return ui_hint("Select a machine."); }, "Select a machine.", false,
         palette::muted_text, 400},
        {"form label", [] { return ui_form_label("Memory"); }, "Memory", false, palette::muted_text,
         400},
        {"table header",
         [] {
             return ui_table_header({{"Name", 150}, {"State", 90}});
         },
         "State", false, palette::muted_text, 700},
        {"table row", [] { return ui_table_row("machine-a", false).child(ui_cell("alpha", 150)); },
         "alpha", false, palette::text, 400},
    };
    for (const auto& c : cases) {
        // One zoom wouldn't do: at 1.0 both kinds of text are 14 px, and only 2.5 tells them
        // apart, with 35 px against 14 px.
        for (float zoom : {1.0f, 2.5f}) {
            FakePainter painter = draw(c.make(), zoom);
            // op points into painter's record, so painter must live as long as the checks that use
            // it.
            const PaintOp* op = painter.text_op(c.label);
            ASSERT_NE(op, nullptr) << c.name;
            EXPECT_FLOAT_EQ(op->font.size_px, c.follows_zoom ? 14 * zoom : 14) << c.name << zoom;
            EXPECT_EQ(op->color, c.color) << c.name;
            EXPECT_EQ(op->font.weight, c.weight) << c.name;
        }
    }
}

TEST(Blocks, ButtonBoxAndTheDangerVariant) {
    FakePainter painter =
        draw(div().items_start().child(
                 ui_button("drop-8080", "Remove").text_color(palette::danger_text)),
             1, {.hovered = {"drop-8080"}});
    // The loop keeps the last operation of each kind, and the pointers stay valid because nothing
    // more is painted into painter.
    const PaintOp* fill = nullptr;
    const PaintOp* stroke = nullptr;
    for (const auto& op : painter.ops) {
        if (op.kind == PaintOp::Kind::Fill)
            fill = &op;
        if (op.kind == PaintOp::Kind::Stroke)
            stroke = &op;
    }
    // Stops the test here when either is missing, since the checks below dereference both.
    ASSERT_TRUE(fill && stroke);
    EXPECT_EQ(fill->color, palette::soft_border); // the hover look is that of every button
    EXPECT_EQ(stroke->color, palette::border);
    EXPECT_EQ(stroke->widths, (Edges{1, 1, 1, 1}));
    EXPECT_EQ(stroke->radii, (Corners{6, 6, 6, 6}));
    // 1 px border, 0.75 rem / 0.25 rem padding around a 6-character label.
    EXPECT_FLOAT_EQ(fill->box.width, 2 + 24 + 6 * 7);
    // 27.5 px in all: two 1 px borders, two 4 px paddings and one 17.5 px line of text.
    EXPECT_FLOAT_EQ(fill->box.height, 2 + 8 + 17.5f);
    const PaintOp* label = painter.text_op("Remove");
    ASSERT_NE(label, nullptr);
    // The colour set on the finished button reaches its label, while the fill and border above
    // keep the ordinary button colours.
    EXPECT_EQ(label->color, palette::danger_text);
    // The button starts at 0, so its label begins after the 1 px border and 12 px of padding.
    EXPECT_FLOAT_EQ(label->box.x, 13);
}

// Runs all four combinations of selected and hovered. An empty background or bar means that the
// row must paint no fill or no stroke at all, not one in a neutral colour.
TEST(Blocks, TableRowsSelectedOrHovered) {
    struct Case {
        bool selected;
        bool hovered;
        std::optional<Color> background;
        std::optional<Color> bar;
    };
    for (const auto& c : std::vector<Case>{
             {false, false, std::nullopt, std::nullopt},
             {false, true, palette::light_background, std::nullopt},
             {true, false, palette::selection, palette::accent},
             {true, true, palette::selection, palette::accent}, // no hover change when selected
         }) {
        Interaction interaction;
        if (c.hovered)
            interaction.hovered.insert("usb-1-2");
        FakePainter painter =
            draw(ui_table_row("usb-1-2", c.selected).child(ui_cell("1-2", 80)), 1, interaction);
        // Declared inside the loop so that each case starts empty; a colour left from an earlier
        // case would hide a missing operation.
        std::optional<Color> background, bar;
        for (const auto& op : painter.ops) {
            if (op.kind == PaintOp::Kind::Fill)
                background = op.color;
            if (op.kind == PaintOp::Kind::Stroke) {
                // Just one edge has a width, so the stroke is a 2 px bar along one side and not a
                // frame.
                EXPECT_EQ(op.widths, (Edges{0, 0, 0, 2}));
                bar = op.color;
            }
        }
        // Optionals are compared whole, so an unexpected fill fails the case just as a missing or
        // wrongly coloured one does.
        EXPECT_EQ(background, c.background) << c.selected << c.hovered;
        EXPECT_EQ(bar, c.bar) << c.selected << c.hovered;
    }
}

// A selected row's bar must not push its cells out from under their column titles.
TEST(Blocks, TableHeaderColumnsAndCellsShareWidths) {
    // The header is the same in both rounds, so a shift caused by selecting the row would show as
    // a difference between title and cell.
    for (bool selected : {false, true}) {
        FakePainter painter;
        Element root = div()
                           .child(ui_table_header({{"Name", 150}, {"State", 90}}).id("header"))
                           .child(ui_table_row("machine-a", selected)
                                      .child(ui_cell("alpha", 150))
                                      .child(ui_cell("Running", 90)));
        layout(root, {600, 400}, painter);
        paint(root, painter);
        EXPECT_FLOAT_EQ(painter.text_op("Name")->box.x, painter.text_op("alpha")->box.x)
            << selected;
        EXPECT_FLOAT_EQ(painter.text_op("State")->box.x, painter.text_op("Running")->box.x)
            << selected;
        // 12 px of padding and the 150 px first column put this at 162. The same number must hold
        // for the selected row, so its 2 px bar may not add to the offset.
        EXPECT_FLOAT_EQ(painter.text_op("State")->box.x, 12 + 150) << selected;
        const auto& header = node_by_id(root, "header");
        // A single 1 px edge: the header has a rule along one side, not a box.
        EXPECT_EQ(header.style.border_widths, (Edges{0, 0, 1, 0}));
    }
}

TEST(Blocks, ToolbarWrapsButtonsWithHalfRemGaps) {
    FakePainter painter;
    Element bar = ui_toolbar();
    // The ids b0 to b2 are what node_by_id looks for below. bar is changed in place and must have
    // its buttons before it goes into the root.
    for (int i = 0; i < 3; ++i)
        bar.child(ui_button("b" + std::to_string(i), "Button"));
    Element root = div().child(bar);
    // Each button is 2 + 24 + 42 = 68 px wide; 8 px padding leaves 144 px: two per line.
    layout(root, {160, 400}, painter);
    // Layout alone fills in the rectangles, so this test doesn't paint. The references point into
    // root's tree, which must stay unchanged while they are used.
    const Rect& b0 = node_by_id(root, "b0").computed.rect;
    const Rect& b1 = node_by_id(root, "b1").computed.rect;
    const Rect& b2 = node_by_id(root, "b2").computed.rect;
    EXPECT_FLOAT_EQ(b0.x, 8);
    // 68 + 8 + 68 is exactly the 144 px available, so the second button just fits; a slightly
    // wider gap or label would wrap it too.
    EXPECT_FLOAT_EQ(b1.x, 8 + 68 + 8);
    EXPECT_FLOAT_EQ(b2.x, 8);
    // The gap between lines is the same 8 px as the gap between buttons, measured from the bottom
    // of the first line.
    EXPECT_FLOAT_EQ(b2.y, b0.bottom() + 8);
}

TEST(Blocks, FormLabelWidthAndMonospaceFamily) {
    FakePainter painter;
    Element root = div()
                       .child(div()
                                  .flex_row()
                                  .child(ui_form_label("Memory").id("label"))
                                  .child(div().id("field").grow()))
                       .child(font_monospace(div().child("log line")));
    layout(root, {600, 400}, painter);
    paint(root, painter);
    // "Memory" is only 6 * 7 = 42 px of text, so 150 shows a fixed label width that keeps fields
    // aligned whatever the label says.
    EXPECT_FLOAT_EQ(node_by_id(root, "label").computed.rect.width, 150);
    // The growing field starts right where the label ends, with no gap added by the row.
    EXPECT_FLOAT_EQ(node_by_id(root, "field").computed.rect.x, 150);
    // font_monospace is applied to the outer div, so this shows that the text in its child
    // inherits the family; the next check shows that the sibling row doesn't.
    EXPECT_EQ(painter.text_op("log line")->font.family, FontFamily::Monospace);
    EXPECT_EQ(painter.text_op("Memory")->font.family, FontFamily::Ui);
}

} // namespace
} // namespace karv::gui
