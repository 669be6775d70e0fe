// The Network page drawn from the root view's state: its buttons and what their clicks send,
// the hint by networking mode, and one row per rule keyed by listen address and port.

#include "gui/page_fixture.hpp"
#include "gui/pages.hpp"

#include <functional>

namespace karv::gui {
namespace {

using testing::Button;
using testing::click;
using testing::toolbar_of;

// Draws the Network page from fields set on the root view and checks the resulting element tree,
// without laying it out or painting it. A test sets the machine list, selection, networking mode
// or forwarding rules, then calls page(), which renders whatever the state holds at that moment.
// Toolbar, hint and body are read back by their position in the tree, and buttons are clicked by
// id. A click shows its effect either in the jobs it puts on the worker channel or in the dialog
// it opens on the root view. State changed after drawing needs another page() call to become
// visible.
class NetworkPage : public test::PageFixture {
  protected:
    Element page() { return render_network_page(*karv, karv); }
};

TEST_F(NetworkPage, PublishIsLiveOnlyWithATargetMachine) {
    struct Case {
        const char* title;
        // With exactly one machine no selection is needed, but with two the page cannot tell which
        // is meant until one is selected.
        std::vector<std::string> machines;
        std::optional<std::string> selected;
        bool publish_live;
    };
    for (const auto& c : std::vector<Case>{
             {"no machine", {}, std::nullopt, false},
             {"one machine, none selected", {"dev"}, std::nullopt, true},
             {"two machines, none selected", {"dev", "web"}, std::nullopt, false},
             {"two machines, one selected", {"dev", "web"}, "web", true},
         }) {
        // One fixture serves all the cases, so both the list and the selection are set again each
        // time; list_machines clears the earlier names first.
        list_machines(c.machines);
        karv->selected_machine = c.selected;
        // The empty Button is the spacer, which has no id; the comparison therefore fixes the
        // buttons' order and the gap before Refresh too.
        EXPECT_EQ(toolbar_of(page()),
                  (std::vector<Button>{{"publish", "Publish a port", c.publish_live},
                                       {"repair", "Repair", true},
                                       {},
                                       {"net-refresh", "Refresh", true}}))
            << c.title;
    }
}

TEST_F(NetworkPage, OnlyTheExactMirroredModeGivesTheMirroredHint) {
    const std::string mirrored = "Networking mode: mirrored — the distributions already answer "
                                 "on this machine's addresses, so a forward is not needed.";
    const std::string nat = "Networking mode: nat — WSL gives a new address on every restart, "
                            "so a forward made yesterday may need Repair.";
    // The match is case-sensitive, and every other value tried, even an empty mode, falls back to
    // the nat text.
    for (const auto& [mode, hint] : std::vector<std::pair<std::string, std::string>>{
             {"mirrored", mirrored},
             {"Mirrored", nat},
             {"nat", nat},
             {"", nat},
             {"virtioproxy", nat},
         }) {
        karv->networking_mode = mode;
        EXPECT_EQ(testing::hint_of(page()), hint) << mode;
    }
}

TEST_F(NetworkPage, WithoutRulesOnlyTheNote) {
    karv->forwards_read.succeeded = true;
    // Kept in a variable because body_of returns a reference into this element's tree.
    Element drawn = page();
    const auto& body = testing::body_of(drawn);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(testing::label_of(body[0].node()), "No port forwarding rules.");
}

// Two rules on port 8080 that listen on different addresses are two rows, each removing itself.
TEST_F(NetworkPage, RowsAreKeyedByListenAddressAndPort) {
    karv->port_forwards = {{"0.0.0.0", 8080, "172.20.1.2", 80},
                           {"127.0.0.1", 8080, "172.20.1.3", 8000}};
    Element drawn = page();
    const auto& body = testing::body_of(drawn);
    // The header plus two rows; the assertion stops the test before body[1] and body[2] are
    // indexed.
    ASSERT_EQ(body.size(), 3u);
    std::vector<std::string> header;
    for (const auto& column : body[0].node().children)
        header.push_back(testing::label_of(column.node()));
    EXPECT_EQ(header, (std::vector<std::string>{"Listen on", "Port", "Connect to", "Port"}));

    struct Row {
        std::string id, drop;
        std::vector<std::string> cells;
    };
    std::vector<Row> rows = {
        {"forward-0.0.0.0-8080", "drop-0.0.0.0-8080", {"0.0.0.0", "8080", "172.20.1.2", "80"}},
        {"forward-127.0.0.1-8080",
         "drop-127.0.0.1-8080",
         {"127.0.0.1", "8080", "172.20.1.3", "8000"}},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // body[0] is the header, so rule i is drawn at i + 1.
        const Node& row = body[i + 1].node();
        EXPECT_EQ(row.id, rows[i].id);
        EXPECT_FALSE(row.on_click) << "rules carry no selection";
        // Four text cells and the Remove button, which is read at index 4 below.
        ASSERT_EQ(row.children.size(), 5u);
        for (std::size_t cell = 0; cell < 4; ++cell)
            EXPECT_EQ(testing::label_of(row.children[cell].node()), rows[i].cells[cell]);
        const Node& drop = row.children[4].node();
        EXPECT_EQ(testing::button_of(drop), (Button{rows[i].drop, "Remove", true}));
        // For a live button button_of checks only the cursor, so the colour is checked here.
        EXPECT_EQ(drop.style.text.color, palette::danger_text);
    }
}

TEST_F(NetworkPage, ClicksSendTheirJobOrOpenThePublishDialog) {
    struct Case {
        const char* id;
        std::vector<Job> jobs;
        std::optional<std::string> publish_for; // the machine the Publish dialog names
    };
    // Jobs are compared in order, so Refresh must send its three in this sequence. Both rules
    // share port 8080, so only the address tells the two removals apart.
    for (const auto& c : std::vector<Case>{
             {"publish", {}, "dev"},
             {"repair", {Job{Job::RepairForwards{}}}, std::nullopt},
             {"drop-127.0.0.1-8080", {Job{Job::RemoveForward{"127.0.0.1", 8080}}}, std::nullopt},
             {"drop-0.0.0.0-8080", {Job{Job::RemoveForward{"0.0.0.0", 8080}}}, std::nullopt},
             {"net-refresh",
              {Job{Job::ListForwards{}}, Job{Job::ReadNetworkingMode{}}, Job{Job::ListMachines{}}},
              std::nullopt},
         }) {
        SCOPED_TRACE(c.id);
        list_machines({"dev"});
        karv->port_forwards = {{"0.0.0.0", 8080, "172.20.1.2", 80},
                               {"127.0.0.1", 8080, "172.20.1.3", 8000}};
        karv->page = Page::Network;
        // A dialog opened by the publish case would otherwise still be there when the later cases
        // expect none.
        karv->dialog.reset();
        // Leftover text shows that opening the dialog replaces the input with "80" instead of
        // keeping what was there.
        karv->modal_input.set_text("typed before");
        click_sends(page(), c.id, c.jobs);
        if (c.publish_for) {
            ASSERT_TRUE(karv->dialog);
            auto* publish = std::get_if<ModalState::PublishPort>(&karv->dialog->value);
            ASSERT_TRUE(publish);
            EXPECT_EQ(publish->distro, *c.publish_for);
            EXPECT_EQ(karv->modal_input.text(), "80");
        } else {
            EXPECT_FALSE(karv->dialog);
            // Removing only sends a job: both rules stay in the state after the click.
            EXPECT_EQ(karv->port_forwards.size(), 2u) << "the table follows the job's reply";
        }
    }
}

// The machine is the one shown when the page was drawn, not whatever is selected at the click.
TEST_F(NetworkPage, PublishActsOnTheMachineOfTheDrawnPage) {
    list_machines({"dev", "web"});
    karv->selected_machine = "web";
    Element drawn = page();
    // Changed between drawing and clicking, so a handler that read the selection at click time
    // would name "dev" and fail.
    karv->selected_machine = "dev";
    click(drawn, "publish");
    ASSERT_TRUE(karv->dialog);
    EXPECT_EQ(std::get<ModalState::PublishPort>(karv->dialog->value).distro, "web");
}

} // namespace
} // namespace karv::gui
