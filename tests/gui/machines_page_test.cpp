// The Machines page drawn from the root view: its controls, live or dimmed by the selection, what
// their clicks send, and its rows.

#include "core/host_capture.hpp"
#include "gui/fake_painter.hpp"
#include "gui/karv_fixture.hpp"
#include "gui/page_probe.hpp"
#include "gui/pages.hpp"
#include "gui/toolkit/layout.hpp"
#include "gui/toolkit/render.hpp"
#include "gui/ui/palette.hpp"

#include <fmt/format.h>

namespace karv::gui {
namespace {

using testing::child_ids;
using testing::click;
using testing::is_live;
using testing::node_by_id;
using testing::texts_of;
using Ids = std::vector<std::string>;

DistroDetails machine(std::string name) {
    DistroDetails d;
    d.name = std::move(name);
    return d;
}

class MachinesPage : public test::KarvFixture {
  protected:
    void SetUp() override {
        KarvFixture::SetUp();
        sent();
    }
    Element draw() { return render_machines_page(*karv, karv); }
    // The jobs sent since the last call.
    std::vector<Job> sent() {
        std::vector<Job> jobs;
        while (auto job = worker_jobs.try_receive())
            jobs.push_back(std::move(*job));
        return jobs;
    }
};

struct Control {
    std::string id;
    std::string label;
    bool live_without_selection;
};

// Both toolbars in order; with a selection every control is live, whatever the machine's state.
TEST_F(MachinesPage, ControlsAreLiveOrDimmedBySelectionAlone) {
    const std::vector<Control> first = {
        {"new", "New", true},        {"start", "Start", false},
        {"stop", "Stop", false},     {"terminal", "Terminal", false},
        {"code", "VS Code", false},  {"files", "Files", false},
        {"delete", "Delete", false}, {"refresh", "Refresh", true},
    };
    const std::vector<Control> second = {
        {"details", "Details", false},    {"default", "Set as default", false},
        {"clone", "Clone", false},        {"export", "Export", false},
        {"restore", "Restore ...", true}, {"compact", "Compact", false},
        {"move", "Move the disk", false}, {"sparse", "Make sparse", false},
        {"conf", "wsl.conf", false},
    };
    karv->machine_list = {machine("alpha")}; // stopped: the state changes nothing
    for (bool selected : {false, true}) {
        karv->selected_machine = selected ? std::optional<std::string>("alpha") : std::nullopt;
        Element page = draw();
        const auto& bars = page.node().children;
        ASSERT_EQ(bars.size(), 3u);
        for (auto [bar, controls] : {std::pair{0, &first}, std::pair{1, &second}}) {
            Ids expected_ids;
            for (const auto& c : *controls)
                expected_ids.push_back(c.id);
            EXPECT_EQ(child_ids(bars[static_cast<std::size_t>(bar)].node()), expected_ids);
            for (const auto& c : *controls) {
                SCOPED_TRACE(c.id + (selected ? " with a selection" : " without one"));
                const Node& node = node_by_id(page, c.id);
                EXPECT_EQ(texts_of(node), c.label);
                bool live = selected || c.live_without_selection;
                EXPECT_EQ(is_live(node), live);
                if (c.id != "delete") { // red when live, below
                    EXPECT_EQ(node.style.text.color, live ? palette::text : palette::disabled_text);
                }
            }
        }
        // Delete and Refresh sit at the right end, after a spacer that takes the free width.
        const auto& row = bars[0].node().children;
        ASSERT_EQ(row.size(), 9u);
        EXPECT_EQ(row[6].node().style.grow, 1);
        EXPECT_TRUE(row[6].node().children.empty() && row[6].node().id.empty());
    }
}

TEST_F(MachinesPage, DeleteIsRedOnlyWhenLive) {
    karv->selected_machine = "alpha";
    EXPECT_EQ(node_by_id(draw(), "delete").style.text.color, palette::danger_text);
    karv->selected_machine.reset();
    EXPECT_EQ(node_by_id(draw(), "delete").style.text.color, palette::disabled_text);
}

struct Click {
    std::string id;
    std::vector<Job> jobs;
    // For a confirmation: its message and the job "Yes" submits.
    std::string message;
    std::optional<Job> confirmed;
};

// Every per-machine control acts on the name it was drawn with, even when the selection has
// moved on before the click.
TEST_F(MachinesPage, ClicksSendTheirJobOrAskFirst) {
    const Job reread{Job::ListMachines{}};
    const std::vector<Click> cases = {
        {"start", {Job{Job::Start{"alpha"}}, reread}},
        {"stop", {Job{Job::Stop{"alpha"}}, reread}},
        {"details", {Job{Job::ReadDetails{"alpha"}}}},
        {"default", {Job{Job::SetDefault{"alpha"}}, reread}},
        {"conf", {Job{Job::ReadWslConf{"alpha"}}}},
        {"refresh", {reread}},
        {"delete",
         {},
         "Delete alpha?\n\nThe disk and everything in it goes. There is no recycle bin for this.",
         Job{Job::Delete{"alpha"}}},
        {"compact",
         {},
         "Compact alpha's disk?\n\nEvery machine is stopped first — the disk stays attached to "
         "the virtual machine they share until it stops — and Windows asks for administrator "
         "permission.",
         Job{Job::Compact{"alpha"}}},
        {"sparse",
         {},
         "Make alpha's disk sparse?\n\nIt will give space back when files are deleted inside "
         "it. WSL shuts every machine down to do this, and calls the conversion unsafe.",
         Job{Job::MakeSparse{"alpha", true}}},
    };
    karv->machine_list = {machine("alpha"), machine("beta")};
    karv->selected_machine = "alpha";
    Element page = draw();
    karv->selected_machine = "beta";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        karv->dialog.reset();
        karv->modal_input.set_text("typed");
        int redraws = ui.redraws;
        click(page, c.id);
        EXPECT_EQ(sent(), c.jobs);
        EXPECT_GT(ui.redraws, redraws);
        if (!c.confirmed) {
            EXPECT_FALSE(karv->dialog);
            continue;
        }
        ASSERT_TRUE(karv->dialog);
        auto* confirm = std::get_if<ModalState::Confirm>(&karv->dialog->value);
        ASSERT_TRUE(confirm);
        EXPECT_EQ(confirm->message, c.message);
        EXPECT_EQ(confirm->job, *c.confirmed);
        EXPECT_EQ(karv->modal_input.text(), "typed") << "a question leaves the input alone";
    }
}

// Export, Move and Restore ask the system's chooser first; the answer becomes the job (or the
// Restore dialog) for the name the control was drawn with.
TEST_F(MachinesPage, PathPromptsCarryTheDrawnName) {
    karv->machine_list = {machine("alpha"), machine("beta")};
    karv->selected_machine = "alpha";
    Element page = draw();
    karv->selected_machine = "beta";
    auto& picker = ui.picker;

    click(page, "export");
    EXPECT_EQ(picker.save_request(0).suggested_name, "alpha.tar");
    picker.answer(std::vector<std::string>{"/backups/a.tar"});
    EXPECT_EQ(sent(), (std::vector<Job>{Job{Job::Export{"alpha", "/backups/a.tar"}},
                                        Job{Job::ListMachines{}}}));

    click(page, "move");
    EXPECT_TRUE(picker.open_request(1).directories);
    picker.answer(std::vector<std::string>{"/disks"});
    EXPECT_EQ(sent(),
              (std::vector<Job>{Job{Job::Move{"alpha", "/disks"}}, Job{Job::ListMachines{}}}));

    click(page, "restore");
    picker.answer(std::vector<std::string>{"/backups/old.tar"});
    ASSERT_TRUE(karv->dialog);
    EXPECT_TRUE(std::holds_alternative<ModalState::Restore>(karv->dialog->value));
    EXPECT_EQ(karv->modal_input.text(), "old");
    EXPECT_TRUE(sent().empty());
}

TEST_F(MachinesPage, NewAndCloneOpenTheirPrompts) {
    karv->machine_list = {machine("älpha")};
    karv->selected_machine = "älpha";
    Element page = draw();
    karv->modal_input.set_text("left over");

    click(page, "new");
    ASSERT_TRUE(karv->dialog);
    EXPECT_TRUE(std::holds_alternative<ModalState::NewMachine>(karv->dialog->value));
    EXPECT_EQ(karv->modal_input.text(), "");

    // The clone prompt replaces the open dialog; the cursor ends after the last character.
    click(page, "clone");
    auto* clone = std::get_if<ModalState::Clone>(&karv->dialog->value);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->source, "älpha");
    EXPECT_EQ(karv->modal_input.text(), "älpha-copy");
    EXPECT_EQ(karv->modal_input.cursor(), 10u);
    EXPECT_TRUE(sent().empty());
}

TEST_F(MachinesPage, ARowClickSelectsExactlyThatName) {
    karv->machine_list = {machine("Alpha"), machine("alpha")};
    karv->selected_machine = "alpha";
    Element page = draw();
    EXPECT_FALSE(node_by_id(page, "machine-Alpha").style.background);
    EXPECT_EQ(node_by_id(page, "machine-alpha").style.background, palette::selection);

    int redraws = ui.redraws;
    click(page, "machine-Alpha");
    EXPECT_EQ(karv->selected_machine, "Alpha");
    EXPECT_GT(ui.redraws, redraws);
    click(page, "machine-Alpha"); // the selected row again keeps it
    EXPECT_EQ(karv->selected_machine, "Alpha");
    Element again = draw();
    EXPECT_EQ(node_by_id(again, "machine-Alpha").style.background, palette::selection);
    EXPECT_FALSE(node_by_id(again, "machine-alpha").style.background);
    EXPECT_TRUE(sent().empty());
}

TEST_F(MachinesPage, AnEmptyListShowsOnlyTheNote) {
    karv->machines_read.succeeded = true;
    Element page = draw();
    const Node& area = page.node().children[2].node();
    ASSERT_EQ(area.children.size(), 1u);
    EXPECT_EQ(texts_of(area), "No WSL distributions registered. New machine makes one.");
    EXPECT_TRUE(area.style.overflow_x_hidden && area.style.overflow_y_hidden);
    EXPECT_EQ(area.style.grow, 1);
}

struct RowCase {
    std::string title;
    DistroDetails machine;
    std::string cells; // the seven cells joined by "|"; an empty cell shows as nothing
};

DistroDetails with(DistroDetails d, const std::function<void(DistroDetails&)>& edit) {
    edit(d);
    return d;
}

TEST_F(MachinesPage, RowsShowEachMachinesCells) {
    auto running = [](std::uint64_t used, std::uint64_t size) {
        return [=](DistroDetails& d) {
            d.running = true;
            d.usage = DiskUsage{size, used, size - std::min(used, size)};
        };
    };
    const std::vector<RowCase> cases = {
        {"the default machine, stopped, with a disk",
         with(machine("alpha"),
              [](DistroDetails& d) {
                  d.is_default = true;
                  d.managed = true;
                  d.disk_size = 1536;
              }),
         "alpha *|Stopped|2|yes|2 KB||"},
        {"no disk file, WSL 1", with(machine("old"), [](DistroDetails& d) { d.version = 1; }),
         "old|Stopped|1|no|||"},
        {"running: one byte of three rounds up",
         with(machine("dev"),
              [&](DistroDetails& d) {
                  running(1, 3)(d);
                  d.ipv4 = "172.20.1.2";
                  d.disk_size = 1048576;
              }),
         "dev|Running|2|no|1.00 MB|34% of 3 B|172.20.1.2"},
        {"full", with(machine("full"), running(2048, 2048)), "full|Running|2|no||100% of 2 KB|"},
        {"more used than the size says", with(machine("over"), running(5000, 1024)),
         "over|Running|2|no||100% of 1 KB|"},
        {"a size of 0", with(machine("zero"), running(0, 0)), "zero|Running|2|no||0% of 0 B|"},
        {"counts whose hundredfold passes 64 bits",
         with(machine("big"), running(1ULL << 61, 1ULL << 62)),
         "big|Running|2|no||50% of 4194304.00 TB|"},
    };
    for (const auto& c : cases)
        karv->machine_list.push_back(c.machine);
    Element page = draw();
    const Node& area = page.node().children[2].node();
    ASSERT_EQ(area.children.size(), cases.size() + 1);
    EXPECT_EQ(texts_of(area.children[0].node()), "Name|State|WSL|Managed|Disk|Used inside|Address");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].title);
        const Node& row = area.children[i + 1].node();
        EXPECT_EQ(row.id, "machine-" + cases[i].machine.name);
        // Every cell is there, the empty ones included, each as wide as its column.
        ASSERT_EQ(row.children.size(), 7u);
        std::string cells;
        for (std::size_t k = 0; k < 7; ++k)
            cells += (k ? "|" : "") + texts_of(row.children[k].node());
        EXPECT_EQ(cells, cases[i].cells);
        const float widths[] = {150, 80, 50, 75, 90, 130, 120};
        for (std::size_t k = 0; k < 7; ++k)
            EXPECT_EQ(row.children[k].node().style.width, px(widths[k]));
        EXPECT_EQ(row.children[1].node().style.text.color,
                  cases[i].machine.running ? std::optional(rgb(21, 128, 61)) : std::nullopt);
    }
}

// The page laid out in the window's page area: a long name is cut inside its column.
TEST_F(MachinesPage, ALongNameIsCutWithAnEllipsis) {
    std::string name = "a-machine-with-a-name-far-longer-than-its-column";
    karv->machine_list = {machine(name)};
    Element page = draw();
    testing::FakePainter painter;
    layout(page, {980, 400}, painter);
    paint(page, painter);
    const auto* op = painter.text_op(name);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->fit, TextFit::Ellipsis);
    EXPECT_LE(op->box.width, 150);
}

// The view gone, no control acts: nothing is sent and no program starts.
TEST_F(MachinesPage, ClicksAfterTheViewIsGoneDoNothing) {
    test::write_distros(host, R"([{"name": "alpha", "state": "Running"}])");
    karv->machine_list = {machine("alpha")};
    karv->selected_machine = "alpha";
    Element page = draw();
    karv.reset();
    Ids ids = {"new",     "start",   "stop",    "terminal", "code",  "files",
               "delete",  "refresh", "details", "default",  "clone", "export",
               "restore", "compact", "move",    "sparse",   "conf",  "machine-alpha"};
    for (const auto& id : ids)
        click(page, id);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(host.calls().empty());
}

} // namespace
} // namespace karv::gui
