#include "core/lifecycle/file_io.hpp"
#include "gui/modal/modal_text.hpp"
#include "gui/window_fixture.hpp"

#include <functional>

namespace karv::gui {
namespace {

using M = ModalState;
using Jobs = std::vector<Job>;
using Texts = std::vector<std::string>;

class Dialogs : public test::WindowFixture {
  protected:
    void open(std::string input, ModalState state) {
        karv->open_modal(std::move(input), std::move(state));
    }
    Texts box_texts() { return test::texts_in(node("modal-box")); }
    std::string label_of(std::string_view id) { return *node(id).children.at(0).node().text; }
};

DistroDetails machine(std::string name) {
    DistroDetails d;
    d.name = std::move(name);
    return d;
}

struct Case {
    std::string name;
    std::function<ModalState()> dialog;
    std::string input; // what the prompt holds when OK is clicked
    std::string title;
    std::optional<std::string> ok; // none: the dialog has only "Close"
    std::string first_text;        // the prompt or the first line of the content
    Jobs on_ok;                    // what OK sends
    bool closes_on_ok;
};

std::vector<Case> cases() {
    const std::filesystem::path archive = path_from_utf8("/backups/web.v2.tar");
    return {
        {"create, the name trimmed", [] { return M{M::NewMachine{}}; }, "  alpha  ", "New machine",
         "Create", "Name for the new machine:", Jobs{{Job::Create{"alpha"}}, {Job::ListMachines{}}},
         true},
        {"create without a name",
         [] { return M{M::NewMachine{}}; },
         "   ",
         "New machine",
         "Create",
         "Name for the new machine:",
         {},
         false},
        {"clone", [] { return M{M::Clone{"alpha"}}; }, "alpha-copy", "Clone machine", "Clone",
         "Name for the copy of alpha:",
         Jobs{{Job::Clone{"alpha", "alpha-copy"}}, {Job::ListMachines{}}}, true},
        {"clone without a name",
         [] { return M{M::Clone{"alpha"}}; },
         "",
         "Clone machine",
         "Clone",
         "Name for the copy of alpha:",
         {},
         false},
        {"restore", [archive] { return M{M::Restore{archive}}; }, "web", "Restore", "Restore",
         "Name for the machine restored from web.v2.tar:",
         Jobs{{Job::Restore{"web", archive}}, {Job::ListMachines{}}}, true},
        {"publish a port", [] { return M{M::PublishPort{"dev"}}; }, " 8080 ", "Publish a port",
         "Publish", "Publish which port of dev?", Jobs{{Job::PublishPort{"dev", "8080"}}}, true},
        {"publish without a port",
         [] { return M{M::PublishPort{"dev"}}; },
         "",
         "Publish a port",
         "Publish",
         "Publish which port of dev?",
         {},
         false},
        {"mount a partition", [] { return M{M::Mount{"\\\\.\\PHYSICALDRIVE1"}}; }, " 2 ", "Mount",
         "Mount", "Which partition of \\\\.\\PHYSICALDRIVE1? (empty for the whole disk)",
         Jobs{{Job::MountDisk{"\\\\.\\PHYSICALDRIVE1", 2}}}, true},
        {"mount the whole disk", [] { return M{M::Mount{"\\\\.\\PHYSICALDRIVE1"}}; }, "", "Mount",
         "Mount", "Which partition of \\\\.\\PHYSICALDRIVE1? (empty for the whole disk)",
         Jobs{{Job::MountDisk{"\\\\.\\PHYSICALDRIVE1", std::nullopt}}}, true},
        {"schedule at a time",
         [] {
             return M{M::TaskTime{"backup", "dev", "apt update"}};
         },
         " 07:30 ", "Schedule a command", "Schedule", "Start time (HH:MM), daily:",
         Jobs{{Job::ScheduleTask{"backup", "dev", "apt update", "07:30"}}}, true},
        {"schedule without a time",
         [] {
             return M{M::TaskTime{"backup", "dev", "apt update"}};
         },
         "", "Schedule a command", "Schedule", "Start time (HH:MM), daily:",
         Jobs{{Job::ScheduleTask{"backup", "dev", "apt update", std::nullopt}}}, true},
        {"task name without a target machine",
         [] { return M{M::TaskName{}}; },
         "backup",
         "Schedule a command",
         "Next",
         "A name for the task:",
         {},
         false},
        {"confirm",
         [] {
             return M{M::Confirm{"Delete dev?\n\nIt is gone.", Job{Job::Delete{"dev"}}}};
         },
         "whatever", "karv", "Yes", "Delete dev?",
         Jobs{{Job::Delete{"dev"}}, {Job::ListMachines{}}}, true},
        {"details",
         [] { return M{M::Details{machine("dev")}}; },
         "",
         "dev",
         std::nullopt,
         "Name",
         {},
         false},
        {"notice",
         [] {
             return M{M::Notice{"Starting dev", "dev: failed to start"}};
         },
         "",
         "Starting dev",
         std::nullopt,
         "dev: failed to start",
         {},
         false},
    };
}

// Every kind: its title, its buttons, what OK sends, and that Cancel, Close and the layer
// around the box close it without sending anything while a click inside the box does not.
TEST_F(Dialogs, EveryKindWithItsOkCancelAndLayer) {
    // Two machines and no selection: no target for the first step of scheduling.
    karv->machine_list = {machine("dev"), machine("web")};
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        open(c.input, c.dialog());
        ASSERT_EQ(frame().node().children.size(), 6u);
        Texts texts = box_texts();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[0], c.title);
        EXPECT_EQ(texts[1], c.first_text);
        EXPECT_EQ(label_of("modal-cancel"), c.ok ? "Cancel" : "Close");
        EXPECT_EQ(shown("modal-ok"), c.ok.has_value());

        // A click inside the box is no click on the layer.
        const Rect& title = node("modal-box").children.at(0).node().computed.rect;
        click_at({title.x + 2, title.y + 2});
        EXPECT_TRUE(karv->dialog.has_value());

        if (c.ok) {
            click("modal-ok");
            EXPECT_EQ(sent(), c.on_ok);
            EXPECT_EQ(!karv->dialog.has_value(), c.closes_on_ok);
            if (!c.closes_on_ok) {
                EXPECT_EQ(karv->modal_input.text(), c.input); // left as typed
            }
        }

        open(c.input, c.dialog());
        click("modal-cancel");
        EXPECT_FALSE(karv->dialog.has_value());
        open(c.input, c.dialog());
        click_at({5, 5}); // the dimmed layer, outside the box
        EXPECT_FALSE(karv->dialog.has_value());
        EXPECT_EQ(sent(), Jobs{});
        EXPECT_EQ(frame().node().children.size(), 5u);
    }
}

TEST_F(Dialogs, TheWslConfEditorSendsItsTextUntouchedAndTheBoxStaysInsideTheWindow) {
    karv->conf_editor.set_text("  [boot]\nsystemd=true\n");
    open("ignored", M{M::WslConf{"dev"}});
    EXPECT_EQ(box_texts().at(0), "/etc/wsl.conf in dev");
    EXPECT_EQ(label_of("modal-ok"), "Write");
    click("modal-ok");
    EXPECT_EQ(sent(), (Jobs{{Job::WriteWslConf{"dev", "  [boot]\nsystemd=true\n"}},
                            {Job::ListMachines{}}}));

    // A file far longer than the window is cut inside the box; the buttons stay reachable.
    std::string long_file;
    for (int i = 0; i < 200; ++i)
        long_file += "key" + std::to_string(i) + "=value\n";
    karv->conf_editor.set_text(long_file);
    open("", M{M::WslConf{"dev"}});
    const Rect box = node("modal-box").computed.rect;
    EXPECT_GE(box.y, 0);
    EXPECT_LE(box.bottom(), window.size.height);
    const Rect ok = node("modal-ok").computed.rect;
    EXPECT_LE(ok.bottom(), box.bottom());
    click("modal-ok");
    EXPECT_EQ(sent(), (Jobs{{Job::WriteWslConf{"dev", long_file}}, {Job::ListMachines{}}}));
}

// The three steps of scheduling: each OK opens the next with its proposed input, no job until
// the last; the first step takes the machine the pages act on.
TEST_F(Dialogs, SchedulingStepsThroughNameCommandAndTime) {
    karv->machine_list = {machine("alpha")};
    open("", M{M::TaskName{}});
    karv->modal_input.set_text(" backup ");
    click("modal-ok");
    EXPECT_EQ(sent(), Jobs{});
    ASSERT_TRUE(karv->dialog);
    auto* command = std::get_if<M::TaskCommand>(&karv->dialog->value);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->name, "backup");
    EXPECT_EQ(command->distro, "alpha");
    EXPECT_EQ(karv->modal_input.text(), "apt update");
    EXPECT_EQ(box_texts().at(1), "Command to run inside alpha:");

    click("modal-ok");
    auto* time = std::get_if<M::TaskTime>(&karv->dialog->value);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->command, "apt update");
    EXPECT_EQ(karv->modal_input.text(), "09:00");
    click("modal-ok");
    EXPECT_EQ(sent(), (Jobs{{Job::ScheduleTask{"backup", "alpha", "apt update", "09:00"}}}));
    EXPECT_FALSE(karv->dialog);

    // An empty command stays on its step.
    open("", M{M::TaskCommand{"backup", "alpha"}});
    click("modal-ok");
    EXPECT_TRUE(std::holds_alternative<M::TaskCommand>(karv->dialog->value));

    // With a selection, the selected machine even when others are listed.
    karv->machine_list = {machine("alpha"), machine("web")};
    karv->selected_machine = "web";
    open("nightly", M{M::TaskName{}});
    click("modal-ok");
    EXPECT_EQ(std::get<M::TaskCommand>(karv->dialog->value).distro, "web");
}

TEST_F(Dialogs, TypingGoesToTheDialogsInputOnceItIsClicked) {
    open("", M{M::NewMachine{}});
    type("x"); // the input is not focused when the dialog opens
    EXPECT_EQ(karv->modal_input.text(), "");
    click("modal-box"); // the box itself takes no focus
    const Rect& field = node("modal-box").children.at(1).node().children.at(1).node().computed.rect;
    click_at({field.x + 5, field.y + 5});
    type("alpha");
    key("backspace");
    type("a");
    EXPECT_EQ(karv->modal_input.text(), "alpha");
    click("modal-ok");
    EXPECT_EQ(sent(), (Jobs{{Job::Create{"alpha"}}, {Job::ListMachines{}}}));

    // Once the closed dialog is off the screen, the next one opens with its input unfocused.
    frame();
    open("alpha-copy", M{M::Clone{"alpha"}});
    type("x");
    EXPECT_EQ(karv->modal_input.text(), "alpha-copy");
}

TEST_F(Dialogs, ConfirmationAndNoticeShowOneRowPerLine) {
    open("", M{M::Confirm{"One line\n", Job{Job::Shutdown{}}}});
    EXPECT_EQ(box_texts(), (Texts{"karv", "One line", "", "Cancel", "Yes"}));
    open("", M{M::Notice{"Mounted", "a\n\nb"}});
    EXPECT_EQ(box_texts(), (Texts{"Mounted", "a", "", "b", "Close"}));
}

// A value wider than the box is cut with "…" inside the box's padding, at a whole character;
// the values that fit are shown whole.
TEST_F(Dialogs, ALongDetailValueEndsWithAnEllipsisInsideTheBoxPadding) {
    DistroDetails d = machine("dev");
    const std::string disk =
        "C:\\Users\\José Müller\\AppData\\Local\\karv\\machines\\"
        "日本語の長い名前のフォルダー\\development-environment-2026\\ext4.vhdx";
    d.disk = path_from_utf8(disk);
    open("", M{M::Details{d}});
    const Rect inside = node("modal-box").computed.content;
    const auto* value = window.fake_painter.text_op(disk);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->fit, TextFit::Ellipsis);
    EXPECT_GE(value->box.x, inside.x);
    EXPECT_LE(value->box.right(), inside.right() + 0.01f);
    EXPECT_GT(value->box.width, 0);
    EXPECT_TRUE(value->shown.ends_with(ellipsis)) << value->shown;
    EXPECT_GT(value->shown.size(), ellipsis.size());
    EXPECT_TRUE(disk.starts_with(value->shown.substr(0, value->shown.size() - ellipsis.size())));
    EXPECT_LE(testing::FakePainter::line_width(value->shown, value->font), value->box.width);
    // The label column keeps its width; the short values are shown whole.
    const auto* label = window.fake_painter.text_op("Disk");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->box.width, 150);
    const auto* state = window.fake_painter.text_op("Stopped");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->shown, "Stopped");
    EXPECT_GE(state->box.width, testing::FakePainter::line_width("Stopped", state->font));
    // The box stays within its widest.
    EXPECT_LE(node("modal-box").computed.rect.width, 620);
}

TEST(DialogText, MessageLinesSplitOnlyAtLineFeeds) {
    EXPECT_EQ(message_lines(""), Texts{""});
    EXPECT_EQ(message_lines("one\n"), (Texts{"one", ""}));
    EXPECT_EQ(message_lines("a\n\nb"), (Texts{"a", "", "b"}));
    EXPECT_EQ(message_lines("tab\there\r"), Texts{"tab\there\r"});
}

TEST(DialogText, PartitionIsAnUnsigned32BitDecimal) {
    struct P {
        std::string input;
        std::optional<std::uint32_t> partition;
    };
    for (const auto& p : std::vector<P>{{"", std::nullopt},
                                        {"a", std::nullopt},
                                        {"-1", std::nullopt},
                                        {"+", std::nullopt},
                                        {"1 2", std::nullopt},
                                        {"4294967296", std::nullopt},
                                        {"2", 2u},
                                        {"+2", 2u},
                                        {"007", 7u},
                                        {"4294967295", 4294967295u}}) {
        EXPECT_EQ(parse_partition(p.input), p.partition) << p.input;
    }
}

TEST(DialogText, DetailsOfAStoppedMachine) {
    DistroDetails d = machine("dev");
    d.is_default = true;
    d.managed = true;
    d.version = 2;
    d.default_uid = 1000;
    d.disk = path_from_utf8("/data/dev/ext4.vhdx");
    d.disk_size = 0;
    std::vector<DetailRow> expected = {
        {"Name", "dev (default)"},
        {"State", "Stopped"},
        {"WSL version", "2"},
        {"Managed by karv", "yes"},
        {"From the Store", "no"},
        {"Release", "(only a running machine can say)"},
        {"Address", "-"},
        {"Disk", "/data/dev/ext4.vhdx"},
        {"Disk size", "0 B  (not sparse: it only ever grows)"},
        {"Used inside", "-"},
        {"Default user id", "1000"},
    };
    EXPECT_EQ(detail_rows(d), expected);
    EXPECT_EQ(dialog_title(M{M::Details{d}}), "dev");
}

TEST(DialogText, DetailsOfARunningMachineWithItsUsage) {
    DistroDetails d = machine("web");
    d.running = true;
    d.from_store = true;
    d.sparse = true;
    d.disk_size = 1536;
    d.release = "Ubuntu 24.04 LTS";
    d.ipv4 = "172.20.0.2";
    struct U {
        std::uint64_t used, size;
        std::string shown;
    };
    for (const auto& u :
         std::vector<U>{{1, 1000, "1 B of 1000 B (1%)"},
                        {500, 1000, "500 B of 1000 B (50%)"},
                        {2048, 1024, "2 KB of 1 KB (100%)"},
                        {5, 0, "5 B of 0 B (0%)"},
                        {~0ull, ~0ull, "16777216.00 TB of 16777216.00 TB (100%)"}}) {
        d.usage = DiskUsage{u.size, u.used, 0};
        auto rows = detail_rows(d);
        EXPECT_EQ(rows.at(9).value, u.shown);
    }
    auto rows = detail_rows(d);
    EXPECT_EQ(rows.at(1).value, "Running");
    EXPECT_EQ(rows.at(4).value, "yes");
    EXPECT_EQ(rows.at(5).value, "Ubuntu 24.04 LTS");
    EXPECT_EQ(rows.at(6).value, "172.20.0.2");
    EXPECT_EQ(rows.at(7).value, "-");
    EXPECT_EQ(rows.at(8).value, "2 KB"); // sparse: no note
}

} // namespace
} // namespace karv::gui
