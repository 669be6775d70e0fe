/*
 * Drives the Ui with synthetic mouse, key and window events against a small page and checks which
 * handlers ran, what was painted and where the focus went. The fixture's render callback builds
 * the tree from its current flags; frame() has the Ui paint it into the fake window, and the
 * helpers read positions and colours from that last tree and the recorded fills. A test therefore
 * draws a frame before asking where an element is, and draws again after an event to see new
 * colours. The page's handlers only append to vectors, so both the order and the number of calls
 * can be compared.
 */
#include "fake_painter.hpp"
#include "tree_search.hpp"

#include "gui/toolkit/ui.hpp"
#include "gui/ui/blocks.hpp"
#include "gui/ui/palette.hpp"

#include <gtest/gtest.h>

namespace karv::gui {
namespace {

using testing::FakeWindow;
using testing::PaintOp;

// A page with two buttons and, while `dialog_open`, a layer with a dialog box above it:
//   "one" at (0, 0), "two" beside it; the dialog box is centred in the 400 × 300 window.
struct Fixture : ::testing::Test {
    FakeWindow window;
    bool dialog_open = false;
    std::vector<std::string> clicks;
    // Kept in the fixture and not in the tree, so each rebuilt "field" element tracks the same
    // handle and the focus outlives a redraw.
    FocusHandle field_focus;
    std::vector<std::string> keys_seen;
    // Declared last because its callback reads the members above: they are constructed before it
    // and destroyed after it.
    Ui ui{window, [this] { return render(); }};

    Fixture() { window.size = {400, 300}; }

    Element render() {
        // The name is captured by value, since the handler runs after this render call has
        // returned.
        auto clicked = [this](std::string what) {
            return [this, what] { clicks.push_back(what); };
        };
        Element root = div().size_full();
        root.child(div()
                       .flex_row()
                       .child(ui_button("one", "One").on_click(clicked("one")))
                       .child(ui_button("two", "Two").on_click(clicked("two")))
                       .child(ui_button_disabled("three", "Three")));
        root.child(
            div()
                .id("field-box")
                .on_key_down([this](const KeyDown& k) { keys_seen.push_back("box:" + k.key); })
                .child(div()
                           .id("field")
                           .height(px(28))
                           .track_focus(field_focus)
                           .on_key_down([this](const KeyDown& k) {
                               // The "field:" and "box:" prefixes let a test see in which order
                               // the focused element and its ancestor received one key.
                               keys_seen.push_back("field:" + k.key);
                           })));
        // Added after the page's content so that it lies over it. The scrim and the OK button
        // record their own clicks; occlude() on the box keeps a click on its empty part from
        // counting as one on the scrim.
        if (dialog_open)
            root.child(div()
                           .id("modal-scrim")
                           .absolute()
                           .top(px(0))
                           .left(px(0))
                           .size_full()
                           .flex_row()
                           .items_center()
                           .justify_center()
                           .on_click(clicked("scrim"))
                           .child(div()
                                      .id("box")
                                      .size(px(200), px(100))
                                      .occlude()
                                      .child(ui_button("modal-ok", "OK").on_click(clicked("ok")))));
        return root;
    }

    void frame() {
        // fill_of returns the first match, so fills left from an earlier frame would hide the new
        // colours.
        window.fake_painter.ops.clear();
        ui.on_paint(window.fake_painter, window.size);
    }
    // Needs a frame() first, as it reads the last tree, and throws when that tree has no such id.
    Point center_of(std::string_view id) {
        const Rect& r = testing::node_by_id(*ui.last_tree(), id).computed.rect;
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    void press(Point p) { ui.on_event(MouseDown{p}); }
    void release(Point p) { ui.on_event(MouseUp{p}); }
    void click(Point p) {
        press(p);
        release(p);
    }
    std::optional<Color> fill_of(std::string_view id) {
        const Rect& r = testing::node_by_id(*ui.last_tree(), id).computed.rect;
        // The background is recognised by the same left, top and width as the element; the height
        // is not compared. The first match in painting order wins, and an element without a fill
        // gives nullopt.
        for (const auto& op : window.fake_painter.ops)
            if (op.kind == PaintOp::Kind::Fill && op.box.x == r.x && op.box.y == r.y &&
                op.box.width == r.width)
                return op.color;
        return std::nullopt;
    }
};

TEST_F(Fixture, ClickNeedsPressAndReleaseOnTheSameElementAcrossRedraws) {
    frame();
    Point one = center_of("one");
    Point two = center_of("two");
    click(one);
    EXPECT_EQ(clicks, std::vector<std::string>{"one"});

    // The press lands on the button's label; the click still reaches the button.
    press(one);
    frame(); // a redraw between press and release builds a new tree
    release(one);
    EXPECT_EQ(clicks, (std::vector<std::string>{"one", "one"}));

    // Neither press becomes a click: the first is released over the other button, the second is
    // followed by the pointer leaving the window and a release in its far corner. The count stays
    // at the two clicks made above.
    press(one);
    release(two);
    press(two);
    ui.on_event(MouseLeave{});
    release({399, 299});
    EXPECT_EQ(clicks.size(), 2u);
    EXPECT_TRUE(ui.interaction().pressed.empty());
}

TEST_F(Fixture, HoverAndPressLooksFollowTheElementIdThroughRedraws) {
    frame();
    EXPECT_EQ(fill_of("one"), palette::white);
    ui.on_event(MouseMove{center_of("one")});
    // The hover change has to ask for a redraw itself, or the new look would wait for some
    // unrelated paint.
    EXPECT_GT(window.redraws, 0);
    frame();
    EXPECT_EQ(fill_of("one"), palette::soft_border);
    EXPECT_EQ(fill_of("two"), palette::white);
    press(center_of("one"));
    frame();
    EXPECT_EQ(fill_of("one"), palette::border);
    release(center_of("one"));
    frame();
    // The pointer has not moved since the release, so the button returns to its hover colour and
    // not to white.
    EXPECT_EQ(fill_of("one"), palette::soft_border);

    // A dimmed button has no hover look, and the cursor stays an arrow over it.
    EXPECT_EQ(window.cursor, Cursor::PointingHand);
    ui.on_event(MouseMove{center_of("three")});
    frame();
    EXPECT_EQ(fill_of("three"), palette::light_background);
    EXPECT_EQ(window.cursor, Cursor::Arrow);
}

TEST_F(Fixture, DialogLayerTakesEveryClickAndTheBoxStopsThemReachingTheLayer) {
    dialog_open = true;
    frame();
    // The page's button lies under the layer: the click closes nothing and presses nothing.
    click({5, 5});
    // The point (5, 5) is inside button "one", which starts at (0, 0), yet only the scrim records
    // the click.
    EXPECT_EQ(clicks, std::vector<std::string>{"scrim"});
    ui.on_event(MouseMove{center_of("one")});
    EXPECT_FALSE(ui.interaction().hovered.count("one"));

    clicks.clear();
    // The 200 × 100 box centred in 400 × 300 spans x 100 to 300 and y 100 to 200, so this click
    // lands at (200, 150).
    click(center_of("box")); // empty part of the box
    EXPECT_TRUE(clicks.empty());
    click(center_of("modal-ok"));
    EXPECT_EQ(clicks, std::vector<std::string>{"ok"});
}

TEST_F(Fixture, PressGivesFocusAndKeysGoToTheFocusedElementThenItsAncestors) {
    frame();
    ui.on_event(KeyDown{"a", "a"});
    EXPECT_TRUE(keys_seen.empty()); // nothing focused yet

    press(center_of("field"));
    release(center_of("field"));
    EXPECT_TRUE(field_focus.is_focused());
    ui.on_event(KeyDown{"a", "a"});
    // One key event reaches both handlers, the focused element's first and its parent's second.
    EXPECT_EQ(keys_seen, (std::vector<std::string>{"field:a", "box:a"}));

    // A binding takes its key before the focused element sees it.
    bool quit = false;
    ASSERT_TRUE(ui.bind("ctrl-q", [&] { quit = true; }).ok());
    keys_seen.clear();
    ui.on_event(KeyDown{"q", "", {.ctrl = true}});
    EXPECT_TRUE(quit);
    EXPECT_TRUE(keys_seen.empty());

    // Pressing elsewhere keeps the focus; blur drops it.
    click(center_of("one"));
    EXPECT_TRUE(field_focus.is_focused());
    ui.blur();
    EXPECT_FALSE(field_focus.is_focused());
}

TEST_F(Fixture, CloseButtonQuitsUnlessTold) {
    // The fixture sets no handler for closing, so the request falls through to quitting with
    // status 0.
    ui.on_event(CloseRequested{});
    EXPECT_TRUE(window.quit_called);
    EXPECT_EQ(window.status, 0);
    // A binding that ends after the modifier names no key and is refused.
    EXPECT_FALSE(ui.bind("ctrl-", [] {}).ok());
}

} // namespace
} // namespace karv::gui
