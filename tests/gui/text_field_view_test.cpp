#include "fake_painter.hpp"
#include "tree_search.hpp"

#include "gui/input/text_field_view.hpp"
#include "gui/toolkit/render.hpp"
#include "gui/toolkit/ui.hpp"
#include "gui/ui/palette.hpp"

#include <gtest/gtest.h>

namespace karv::gui {
namespace {

using testing::FakePainter;
using testing::FakeWindow;
using testing::PaintOp;

// A field on a page and, while `dialog_open`, a second field inside a modal layer; the keys
// each field takes are applied to it.
struct FieldWindow : ::testing::Test {
    FakeWindow window;
    TextField page_field{"e.g. 8GB", false, false};
    TextField dialog_field{"", false, false};
    TextField editor{"", false, true};
    bool dialog_open = false;
    bool page_shown = true;
    Ui ui{window, [this] { return render(); }};

    Element field(TextField& f, std::string id) {
        return text_field_element(f, [&f](const KeyDown& e) { f.on_key_down(e); }).id(id);
    }
    Element render() {
        Element root = div().size_full().text_size(px(14)).text_color(palette::text);
        if (page_shown)
            root.child(div().width(px(280)).child(field(page_field, "page-field")));
        root.child(div().width(px(520)).child(field(editor, "editor")));
        if (dialog_open)
            root.child(div().modal_layer().absolute().size_full().child(
                div().width(px(380)).child(field(dialog_field, "dialog-field"))));
        return root;
    }
    const Element& frame() {
        window.fake_painter.ops.clear();
        ui.on_paint(window.fake_painter, window.size);
        return *ui.last_tree();
    }
    const Node& node(std::string_view id) { return testing::node_by_id(frame(), id); }
    void press(std::string_view id) {
        const Rect r = node(id).computed.rect;
        ui.on_event(MouseDown{{r.x + 3, r.y + 3}});
        ui.on_event(MouseUp{{r.x + 3, r.y + 3}});
    }
    void type(std::string_view text) {
        for (char c : text)
            ui.on_event(KeyDown{std::string(1, c), std::string(1, c), {}});
    }
    // The 1 × 16 px caret bar, if one was painted.
    const PaintOp* caret() {
        for (const auto& op : window.fake_painter.ops)
            if (op.kind == PaintOp::Kind::Fill && op.box.width == 1 && op.box.height == 16)
                return &op;
        return nullptr;
    }
};

TEST_F(FieldWindow, TheCaretStandsAtTheInsertionPoint) {
    press("page-field");
    type("abcd");
    ui.on_event(KeyDown{"left", "", {}});
    ui.on_event(KeyDown{"left", "", {}});
    const Node& f = node("page-field");
    EXPECT_EQ(f.style.border_color, palette::accent);
    EXPECT_EQ(f.computed.rect.height, 28);
    ASSERT_NE(caret(), nullptr);
    // Two characters of 7 px, then the caret's 1 px margin.
    EXPECT_FLOAT_EQ(caret()->box.x, f.computed.content.x + 2 * 7 + 1);
    EXPECT_EQ(caret()->color, palette::text);

    // In the editor the caret is on the row of the insertion point.
    press("editor");
    type("ab");
    ui.on_event(KeyDown{"enter", "", {}});
    type("c");
    frame();
    const Node& e = node("editor");
    ASSERT_NE(caret(), nullptr);
    EXPECT_FLOAT_EQ(caret()->box.x, e.computed.content.x + 7 + 1);
    EXPECT_GT(caret()->box.y, e.computed.content.y + 10);
    EXPECT_GE(e.computed.rect.height, 160);
}

TEST_F(FieldWindow, PlaceholderBulletsAndRows) {
    // Empty and focused: the placeholder in muted text, the blue border, no caret.
    press("page-field");
    frame();
    const PaintOp* placeholder = window.fake_painter.text_op("e.g. 8GB");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->color, palette::muted_text);
    EXPECT_EQ(node("page-field").style.border_color, palette::accent);
    EXPECT_EQ(caret(), nullptr);

    TextField secret{"", true, false};
    secret.set_text("a\xE2\x82\xAC"); // two characters, one of three bytes
    FakePainter painter;
    Element masked = text_field_element(secret, {});
    layout(masked, {200, 40}, painter);
    paint(masked, painter, {});
    EXPECT_NE(painter.text_op("\xE2\x80\xA2\xE2\x80\xA2"), nullptr);
    EXPECT_EQ(masked.node().style.border_color, palette::border);

    editor.set_text("[boot]\nsystemd=true\n");
    frame();
    const Node& e = node("editor");
    ASSERT_EQ(e.children.size(), 3u); // a final line feed gives an empty last row
    EXPECT_EQ(*e.children[1].node().text, "systemd=true");
    EXPECT_EQ(e.children[1].node().computed.font.family, FontFamily::Monospace);
    EXPECT_EQ(e.children[1].node().computed.font.size_px, 14);
}

// While a dialog is open, typing reaches only its fields: a page field that held the focus
// loses it when the dialog shows, and gets nothing until it is pressed again.
TEST_F(FieldWindow, ADialogTakesTheKeyboardFromThePage) {
    press("page-field");
    type("8G");
    dialog_open = true;
    frame();
    EXPECT_FALSE(page_field.focus_handle().is_focused());
    type("B");
    EXPECT_EQ(page_field.text(), "8G");
    EXPECT_EQ(dialog_field.text(), "");

    press("dialog-field");
    type("dev");
    EXPECT_EQ(dialog_field.text(), "dev");
    dialog_open = false;
    frame(); // the dialog's field left the window with it
    EXPECT_FALSE(dialog_field.focus_handle().is_focused());
    type("x");
    EXPECT_EQ(dialog_field.text(), "dev");
    EXPECT_EQ(page_field.text(), "8G");

    // A focused field whose page is no longer shown gives up the focus too.
    press("page-field");
    page_shown = false;
    frame();
    EXPECT_FALSE(page_field.focus_handle().is_focused());
}

} // namespace
} // namespace karv::gui
