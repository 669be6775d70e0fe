/*
 * Checks the frame around the pages: header, tabs, log panel, status bar, dialog layer and
 * keyboard shortcuts. The tests change the view directly or through simulated clicks and keys,
 * then look at the laid-out node tree, the jobs sent or the view's own fields. Reading the sent
 * jobs also empties them, so each check covers only what happened since the one before. One test
 * instead paints two versions of the same view and compares the recorded drawing calls.
 */
#include "core/lifecycle/file_io.hpp"
#include "gui/toolkit/layout.hpp"
#include "gui/toolkit/render.hpp"
#include "gui/ui/palette.hpp"
#include "gui/window_fixture.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace karv::gui {
namespace {

using Jobs = std::vector<Job>;
using Texts = std::vector<std::string>;

class Frame : public test::WindowFixture {
  protected:
    // Fetches the tree through frame() on each call, so a test that has just changed the view
    // reads the new state. The index follows the order header, tabs, page, log, status bar.
    const Node& root_child(std::size_t i) { return frame().node().children.at(i).node(); }
    // Takes direct children only and keeps empty ids, so the result also shows where children
    // without an id stand.
    Texts ids_of(const Node& parent) {
        Texts ids;
        for (const auto& child : parent.children)
            ids.push_back(child.node().id);
        return ids;
    }
    std::filesystem::path settings_file() const { return host.data_dir() / "settings.json"; }
};

TEST_F(Frame, HeaderTabsPageLogAndStatusBarThenTheDialogLayer) {
    const Node& root = frame().node();
    // Five children means no dialog is open; an open one adds a sixth.
    ASSERT_EQ(root.children.size(), 5u);
    EXPECT_EQ(root.id, "");
    // The empty id is a child between the two button groups. It holds no text, which is why seven
    // ids go with six labels.
    EXPECT_EQ(ids_of(root_child(0)), (Texts{"menu-new", "menu-refresh", "menu-shutdown", "",
                                            "zoom-out", "zoom-reset", "zoom-in"}));
    EXPECT_EQ(test::texts_in(root_child(0)),
              (Texts{"New machine", "Refresh", "Shut down WSL", "A-", "A", "A+"}));
    EXPECT_EQ(ids_of(root_child(1)),
              (Texts{"Machines", "Network", "USB", "Tasks", "Disks", "Settings"}));
    EXPECT_EQ(test::texts_in(root_child(4)), Texts{"Ready"});

    // Top to bottom over the whole window; the page area takes what the others leave.
    const Rect header = root_child(0).computed.rect, tabs = root_child(1).computed.rect,
               page = root_child(2).computed.rect, log = root_child(3).computed.rect,
               status = root_child(4).computed.rect;
    // Each part must start exactly where the one above ends, so a gap or overlap fails here. With
    // the log fixed at 160 px and the status bar ending at 660, the fake window's height, the page
    // gets the remainder.
    EXPECT_EQ(header.y, 0);
    EXPECT_EQ(tabs.y, header.bottom());
    EXPECT_EQ(page.y, tabs.bottom());
    EXPECT_EQ(log.y, page.bottom());
    EXPECT_EQ(log.height, 160);
    EXPECT_EQ(status.y, log.bottom());
    EXPECT_EQ(status.bottom(), 660);
    EXPECT_EQ(log.width, 980);
    // The menu buttons sit at the left end, the zoom buttons at the right.
    EXPECT_LT(node("menu-shutdown").computed.rect.right(), node("zoom-out").computed.rect.x);
    EXPECT_NEAR(node("zoom-in").computed.rect.right(), 980 - 8, 0.01);

    karv->open_modal("", ModalState{ModalState::NewMachine{}});
    const Node& with_dialog = frame().node();
    ASSERT_EQ(with_dialog.children.size(), 6u);
    // The dialog layer must be the last child and span the full 980 by 660 window, header and tabs
    // included.
    EXPECT_EQ(with_dialog.children.back().node().id, "modal-scrim");
    const Rect scrim = with_dialog.children.back().node().computed.rect;
    EXPECT_EQ(scrim.width, 980);
    EXPECT_EQ(scrim.height, 660);
}

TEST_F(Frame, TheActiveTabIsWhiteWithAnAccentTopBorder) {
    karv->select_page(Page::Tasks);
    // One active and one inactive tab are checked, so a style applied to both would fail.
    for (const char* id : {"Machines", "Tasks"}) {
        const Style& s = node(id).style;
        bool active = std::string_view(id) == "Tasks";
        EXPECT_EQ(s.background, active ? palette::white : palette::light_background) << id;
        EXPECT_EQ(s.border_widths.top, active ? 2 : 0) << id;
        EXPECT_EQ(s.text.color, active ? palette::text : palette::muted_text) << id;
    }
}

TEST_F(Frame, TabsAndRefreshSendThePagesLoadJobs) {
    struct Case {
        const char* tab;
        Page page;
        Jobs jobs;
    };
    // Every page reloads the machine list after its own jobs. The lists are compared in order, so
    // moving this job to the front would fail.
    const Job machines{Job::ListMachines{}};
    std::vector<Case> cases = {
        {"Network", Page::Network, {{Job::ListForwards{}}, {Job::ReadNetworkingMode{}}, machines}},
        {"USB", Page::Usb, {{Job::ListUsb{}}, machines}},
        {"Tasks", Page::Tasks, {{Job::ListTasks{}}, machines}},
        {"Disks", Page::Disks, {{Job::ListDisks{}}, machines}},
        {"Settings", Page::Settings, {{Job::ReadSettings{}}, machines}},
        {"Machines", Page::Machines, {machines}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        click(c.tab);
        EXPECT_EQ(karv->page, c.page);
        // This read empties the list, so the next two checks see only the jobs of the second tab
        // click and of Refresh.
        EXPECT_EQ(sent(), c.jobs);
        click(c.tab); // the tab already shown reads its page again
        EXPECT_EQ(sent(), c.jobs);
        click("menu-refresh");
        EXPECT_EQ(sent(), c.jobs);
        EXPECT_EQ(karv->page, c.page);
    }
}

TEST_F(Frame, ZoomButtonsStepTheTextSizeAndRememberIt) {
    // "A" at 1.0 changes nothing, not even the settings file.
    click("zoom-reset");
    EXPECT_EQ(karv->status_line, "Ready");
    EXPECT_FALSE(std::filesystem::exists(settings_file()));

    Texts shown;
    // Each step multiplies the scale by 1.1, so the third shows 1.331 as 133%. The tenth would
    // reach 2.59 but stops at the 2.5 limit, and the eleventh stays there.
    for (int i = 0; i < 11; ++i) {
        click("zoom-in");
        shown.push_back(karv->status_line);
    }
    EXPECT_EQ(shown, (Texts{"Text size 110%", "Text size 121%", "Text size 133%", "Text size 146%",
                            "Text size 161%", "Text size 177%", "Text size 195%", "Text size 214%",
                            "Text size 236%", "Text size 250%", "Text size 250%"}));
    auto saved = nlohmann::json::parse(test::read_file(settings_file()));
    EXPECT_FLOAT_EQ(saved["font_scale"].get<float>(), 2.5f);

    // Button and tab labels follow the zoom; the log panel and the status bar do not.
    EXPECT_FLOAT_EQ(node("menu-new").children.at(0).node().computed.font.size_px, 35);
    EXPECT_FLOAT_EQ(node("Network").children.at(0).node().computed.font.size_px, 35);
    EXPECT_FLOAT_EQ(root_child(4).children.at(0).node().computed.font.size_px, 14);
    karv->append_log("a line", false);
    EXPECT_FLOAT_EQ(root_child(3).children.at(0).node().computed.font.size_px, 14);
    EXPECT_EQ(root_child(3).children.at(0).node().computed.font.family, FontFamily::Monospace);

    click("zoom-reset");
    EXPECT_EQ(karv->status_line, "Text size 100%");
    shown.clear();
    // Going down divides by 1.1: 0.909, 0.826, 0.751. The fourth step would give 0.683 but stops
    // at the lower limit of 0.7, and the fifth stays there.
    for (int i = 0; i < 5; ++i) {
        click("zoom-out");
        shown.push_back(karv->status_line);
    }
    EXPECT_EQ(shown, (Texts{"Text size 91%", "Text size 83%", "Text size 75%", "Text size 70%",
                            "Text size 70%"}));
    EXPECT_FLOAT_EQ(node("menu-new").children.at(0).node().computed.font.size_px, 14 * 0.7f);
}

TEST_F(Frame, ShutdownAsksFirstAndCancelSendsNothing) {
    click("menu-shutdown");
    ASSERT_TRUE(karv->dialog);
    EXPECT_EQ(test::texts_in(node("modal-box")),
              (Texts{"karv", "Stop every distribution and the virtual machine they share?", "",
                     "Anything running inside them is lost.", "Cancel", "Yes"}));
    click("modal-cancel");
    // Covers both the menu click and the cancel, as nothing has read the jobs since the test
    // began.
    EXPECT_EQ(sent(), Jobs{});
    click("menu-shutdown");
    click("modal-ok");
    // The machine list is read again after the shutdown, in that order, so that the view shows the
    // new states.
    EXPECT_EQ(sent(), (Jobs{{Job::Shutdown{}}, {Job::ListMachines{}}}));
    EXPECT_FALSE(karv->dialog);
}

TEST_F(Frame, TheLogPanelShowsTheNewest40LinesWithTheNewestInView) {
    struct Case {
        int lines;
        std::size_t shown;
        std::string first;
    };
    // The cases sit around the limit of 40: none, exactly full, one too many, and far beyond. With
    // 2000 lines the first one shown is 2000 - 40 + 1 = 1961.
    for (const auto& c : std::vector<Case>{
             {0, 0, ""}, {40, 40, "line 1"}, {41, 40, "line 2"}, {2000, 40, "line 1961"}}) {
        SCOPED_TRACE(c.lines);
        // Empties the log so that each case counts its own lines only.
        karv->log.clear();
        for (int i = 1; i <= c.lines; ++i)
            karv->append_log("line " + std::to_string(i), false);
        const Node& panel = root_child(3);
        ASSERT_EQ(panel.children.size(), c.shown);
        // An empty panel has no first or last child for the checks below to read.
        if (c.shown == 0)
            continue;
        EXPECT_EQ(*panel.children.front().node().text, c.first);
        // The newest line ends at the panel's bottom edge (inside its padding) and is whole;
        // the oldest of a full panel lie above its top, cut away.
        const Rect last = panel.children.back().node().computed.rect;
        EXPECT_NEAR(last.bottom(), panel.computed.content.bottom(), 0.01);
        EXPECT_EQ(panel.children.back().node().computed.visible.height, last.height);
        // Forty lines of 17.5 px need 700 px, far more than the panel's 160, so the first must
        // start above it.
        EXPECT_LT(panel.children.front().node().computed.rect.y, panel.computed.rect.y);
    }
}

TEST_F(Frame, KeysDoWhatTheHeaderButtonsDo) {
    ctrl("n");
    ASSERT_TRUE(karv->dialog);
    EXPECT_TRUE(std::holds_alternative<ModalState::NewMachine>(karv->dialog->value));
    // Under an open dialog the key is out of play: what was typed stays.
    karv->modal_input.set_text("typed");
    // Opening the dialog anew would lose the typed text, so finding it intact shows that the key
    // was ignored.
    ctrl("n");
    EXPECT_EQ(karv->modal_input.text(), "typed");
    // Closes the dialog, since the shortcuts that follow would otherwise be held back.
    karv->dialog.reset();

    karv->select_page(Page::Usb);
    // Throws away the jobs sent by select_page, leaving only those of F5 for the check.
    sent();
    key("f5");
    EXPECT_EQ(sent(), (Jobs{{Job::ListUsb{}}, {Job::ListMachines{}}}));

    Texts shown;
    // "=" zooms in just as "+" does. Two steps up and two down lead from 100% through 121% back to
    // 100%.
    for (const char* k : {"+", "=", "-", "-", "0"}) {
        ctrl(k);
        shown.push_back(karv->status_line);
    }
    EXPECT_EQ(shown, (Texts{"Text size 110%", "Text size 121%", "Text size 110%", "Text size 100%",
                            "Text size 100%"}));
    EXPECT_FALSE(window.quit_called);
}

TEST_F(Frame, CtrlQQuitsWhileADialogsInputHasTheFocus) {
    karv->open_modal("", ModalState{ModalState::NewMachine{}});
    // The path is the dialog box's second child, then that one's second child, which is the input.
    // A change in the dialog's structure needs a change here.
    const Rect& field = node("modal-box").children.at(1).node().children.at(1).node().computed.rect;
    click_at({field.x + 5, field.y + 5});
    type("ab");
    // Stops the test if the click did not give the input the focus, as the rest would then prove
    // nothing.
    ASSERT_EQ(karv->modal_input.text(), "ab");
    ctrl("q");
    EXPECT_TRUE(window.quit_called);
    EXPECT_EQ(window.status, 0);
    EXPECT_EQ(karv->modal_input.text(), "ab"); // the key went to the binding only
}

// A font whose lines are exactly as tall as its size: the shortest rows a table can have.
class TightPainter : public testing::FakePainter {
  public:
    // The inherited measure_text calls this override, so measured text shrinks too: a 14 px line
    // takes 14 px instead of 17.5.
    float line_height(const Font& font) override { return font.size_px; }
};

// Everything the painter was asked to draw, one line per call.
std::string drawing_of(const Element& root, Size size, testing::FakePainter& painter) {
    Element laid_out = root;
    // Drops calls from earlier drawings, so the text describes this one alone. Layout must run
    // before paint, which draws from the positions it computes.
    painter.ops.clear();
    layout(laid_out, size, painter);
    paint(laid_out, painter);
    std::string text;
    // Only kind, box and text enter the comparison; a difference in color, font or corners alone
    // would not show.
    for (const auto& op : painter.ops)
        text += fmt::format("{} {} {} {} {} {}\n", static_cast<int>(op.kind), op.box.x, op.box.y,
                            op.box.width, op.box.height, op.text);
    return text;
}

// Building only the rows a window of its height can show draws exactly what building them all
// draws, with the tallest and the shortest rows, in short and tall windows.
TEST_F(Frame, ALongMachineListBuildsOnlyTheRowsTheWindowCanShow) {
    for (int i = 0; i < 200; ++i)
        karv->machine_list.push_back(DistroDetails{.name = fmt::format("machine-{:03}", i)});
    karv->selected_machine = "machine-001";
    testing::FakePainter fake;
    TightPainter tight;
    // The list needs a single pointer type, hence the cast of the second painter.
    for (testing::FakePainter* painter : {&fake, static_cast<testing::FakePainter*>(&tight)}) {
        for (float height : {300.0f, 660.0f, 1600.0f, 4000.0f}) {
            SCOPED_TRACE(fmt::format("{} px high, {} painter", height,
                                     painter == &tight ? "tight" : "usual"));
            const Size size{980, height};
            // The height passed here limits how many rows are built; without it all 200 are. Both
            // trees are then laid out at the same size, so any row missing inside the window
            // changes the drawing.
            Element bounded = karv->render(karv, height);
            Element whole = karv->render(karv);
            EXPECT_EQ(drawing_of(bounded, size, *painter), drawing_of(whole, size, *painter));
            // Equal drawings alone would also pass if every row were built, so this checks that
            // the last one is left out. It must hold even at 4000 px, so a taller case may need a
            // longer list.
            EXPECT_EQ(testing::find_node(bounded.node(), "machine-machine-199"), nullptr)
                << "rows past the window's height are not built";
        }
    }
}

TEST_F(Frame, ClicksAfterTheViewIsGoneDoNothing) {
    // Renders once so that the UI has a tree with click handlers before the view goes away.
    frame();
    std::weak_ptr<Karv> handle = karv;
    const Rect r = node("menu-new").computed.rect;
    karv.reset();
    // The test's pointer must have been the only owner; a handler holding a strong one would keep
    // the view alive and fail here.
    EXPECT_TRUE(handle.expired());
    // Press and release at the button's old place make a full click, which reaches a handler whose
    // weak handle no longer locks.
    ui->on_event(MouseDown{{r.x + 2, r.y + 2}});
    ui->on_event(MouseUp{{r.x + 2, r.y + 2}}); // no crash, nothing to act on
}

} // namespace
} // namespace karv::gui
