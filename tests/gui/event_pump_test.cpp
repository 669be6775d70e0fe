#include "gui/app/event_pump.hpp"
#include "gui/karv_fixture.hpp"

namespace karv::gui {
namespace {

using namespace std::chrono_literals;
using E = WorkerEvent;
class EventPump : public test::KarvFixture {};
using Lines = std::vector<std::string>;

const ModalState::Notice* notice(const Karv& karv) {
    return karv.dialog ? std::get_if<ModalState::Notice>(&karv.dialog->value) : nullptr;
}

TEST_F(EventPump, PassesComeEvery60MsFromTheEndOfTheLastAndRedrawOnlyWhenSomethingCame) {
    send(E::Progress{"Reading distributions ..."});
    ui.advance(59ms);
    EXPECT_EQ(karv->status_line, "Ready");
    EXPECT_EQ(ui.redraws, 0);
    ui.advance(1ms);
    EXPECT_EQ(karv->status_line, "Reading distributions ...");
    EXPECT_EQ(ui.redraws, 1);
    // One fresh timer, started when the pass ended.
    ASSERT_EQ(ui.timers.size(), 1u);
    EXPECT_EQ(ui.timers[0].due, 120ms);

    ui.advance(60ms);
    EXPECT_EQ(ui.redraws, 1) << "a pass that applied nothing asks for no redraw";
    ASSERT_EQ(ui.timers.size(), 1u);
    EXPECT_EQ(ui.timers[0].due, 180ms);
}

TEST_F(EventPump, EveryWaitingEventIsAppliedInOrderWithOneRedraw) {
    send(E::Progress{"Starting dev ..."});
    send(E::Log{"dev: starting ...", true});
    send(E::Log{" done.", false});
    send(E::Progress{"Starting dev: done"});
    send(E::Progress{"Reading distributions ..."});
    send(E::Log{"more", false});
    ui.advance(60ms);
    EXPECT_EQ(karv->log, (Lines{"dev: starting ... done.", "more"}));
    EXPECT_EQ(karv->status_line, "Reading distributions ...");
    EXPECT_EQ(ui.redraws, 1);
}

// The worker gone (every sender released), the pump goes on finding nothing.
TEST_F(EventPump, ThePumpOutlivesTheWorker) {
    worker_events.release();
    ui.advance(600ms);
    EXPECT_EQ(ui.redraws, 0);
    EXPECT_EQ(ui.timers.size(), 1u);
}

TEST_F(EventPump, NothingIsAppliedAfterTheViewIsGone) {
    std::weak_ptr<Karv> view = karv;
    karv.reset();
    EXPECT_TRUE(view.expired());
    EXPECT_FALSE(worker_events.send(WorkerEvent{E::Progress{"late"}}))
        << "the event channel's receiving end went with the view";
    ui.advance(60ms);
    EXPECT_EQ(ui.redraws, 0);
    EXPECT_TRUE(ui.timers.empty()) << "the pump ends at its first pass after the view";
}

TEST_F(EventPump, FailuresLogSetTheStatusAndOnlyLoudOnesOpenANotice) {
    karv->open_modal("typed", ModalState{ModalState::NewMachine{}});
    send(E::Failed{"Reading USB devices", "usbipd failed", true});
    ui.advance(60ms);
    EXPECT_EQ(karv->log, (Lines{"error: usbipd failed"}));
    EXPECT_EQ(karv->status_line, "Reading USB devices: failed");
    ASSERT_TRUE(karv->dialog);
    EXPECT_TRUE(std::holds_alternative<ModalState::NewMachine>(karv->dialog->value))
        << "a quiet failure leaves the open dialog";

    send(E::Failed{"Starting a", "a: failed to start", false});
    send(E::Failed{"Starting b", "b: failed to start", false});
    ui.advance(60ms);
    EXPECT_EQ(karv->log, (Lines{"error: usbipd failed", "error: a: failed to start",
                                "error: b: failed to start"}));
    EXPECT_EQ(karv->status_line, "Starting b: failed");
    ASSERT_TRUE(notice(*karv));
    EXPECT_EQ(notice(*karv)->title, "Starting b");
    EXPECT_EQ(notice(*karv)->body, "b: failed to start");
    EXPECT_EQ(karv->modal_input.text(), "typed") << "no event changes the prompt's input";
}

TEST_F(EventPump, RepliesOpenTheirDialogs) {
    send(E::Details{DistroDetails{.name = "dev"}});
    ui.advance(60ms);
    ASSERT_TRUE(karv->dialog);
    EXPECT_EQ(std::get<ModalState::Details>(karv->dialog->value).details.name, "dev");

    send(E::Mounted{"/mnt/wsl/PHYSICALDRIVE1p2"});
    ui.advance(60ms);
    ASSERT_TRUE(notice(*karv));
    EXPECT_EQ(notice(*karv)->title, "Mounted");
    EXPECT_EQ(notice(*karv)->body, "Mounted at /mnt/wsl/PHYSICALDRIVE1p2");

    // The editor replaces an open prompt and holds the text with the caret after it.
    karv->open_modal("x", ModalState{ModalState::Clone{"dev"}});
    karv->conf_editor.set_text("typed before");
    send(E::WslConf{"dev", "[boot]\nsystemd=true\n"});
    ui.advance(60ms);
    ASSERT_TRUE(karv->dialog);
    EXPECT_EQ(std::get<ModalState::WslConf>(karv->dialog->value).distro, "dev");
    EXPECT_EQ(karv->conf_editor.text(), "[boot]\nsystemd=true\n");
    EXPECT_EQ(karv->conf_editor.cursor(), 20u);
}

TEST_F(EventPump, ListsReplaceTheirsAndKeepOnlySelectionsTheyStillHold) {
    auto machines = [](std::vector<std::string> names) {
        std::vector<DistroDetails> list;
        for (auto& name : names)
            list.push_back(DistroDetails{.name = name});
        return list;
    };
    karv->selected_machine = "dev";
    send(E::Machines{machines({"web", "dev"})});
    ui.advance(60ms);
    EXPECT_EQ(karv->machine_list.size(), 2u);
    EXPECT_EQ(karv->selected_machine, "dev");
    send(E::Machines{machines({"web", "Dev"})});
    ui.advance(60ms);
    EXPECT_EQ(karv->selected_machine, std::nullopt) << "letter case counts";

    karv->selected_usb = "1-4";
    send(E::Usb{std::vector<UsbDevice>{{.bus_id = "1-4"}, {.bus_id = "2-1"}}});
    ui.advance(60ms);
    EXPECT_EQ(karv->selected_usb, "1-4");
    send(E::Usb{std::vector<UsbDevice>{{.bus_id = "2-1"}}});
    ui.advance(60ms);
    EXPECT_EQ(karv->selected_usb, std::nullopt);
    karv->selected_usb = "2-1";
    send(E::Usb{std::nullopt});
    ui.advance(60ms);
    EXPECT_FALSE(karv->usb_devices) << "no list: usbipd-win is not installed";
    EXPECT_EQ(karv->selected_usb, std::nullopt);
    send(E::Usb{std::vector<UsbDevice>{}});
    ui.advance(60ms);
    ASSERT_TRUE(karv->usb_devices);
    EXPECT_TRUE(karv->usb_devices->empty());

    karv->selected_task = "backup";
    send(E::Tasks{{ScheduledTask{.name = "backup"}}});
    ui.advance(60ms);
    EXPECT_EQ(karv->selected_task, "backup");
    send(E::Tasks{{ScheduledTask{.name = "other"}}});
    ui.advance(60ms);
    EXPECT_EQ(karv->selected_task, std::nullopt);
    EXPECT_EQ(karv->tasks.size(), 1u);

    karv->selected_disk = "\\\\.\\PHYSICALDRIVE1";
    send(E::Disks{{PhysicalDisk{.device_id = "\\\\.\\PHYSICALDRIVE1"}}});
    ui.advance(60ms);
    EXPECT_EQ(karv->selected_disk, "\\\\.\\PHYSICALDRIVE1");
    send(E::Disks{{}});
    ui.advance(60ms);
    EXPECT_EQ(karv->selected_disk, std::nullopt);

    send(E::Forwards{{Forward{"0.0.0.0", 8080, "172.20.1.2", 80}}});
    send(E::NetworkingMode{"mirrored"});
    ui.advance(60ms);
    EXPECT_EQ(karv->port_forwards.size(), 1u);
    EXPECT_EQ(karv->networking_mode, "mirrored");
}

TEST_F(EventPump, SettingsFillTheInputsAndMarkTheFormLoaded) {
    karv->memory_input.set_text("typed");
    SettingsForm form{
        "8GB", "4", "mirrored", {true, "proxy.local", "3128", "me", "pé", "localhost"}};
    send(E::Settings{form});
    ui.advance(60ms);
    EXPECT_TRUE(karv->settings_loaded);
    EXPECT_EQ(karv->settings_form, form);
    EXPECT_TRUE(karv->proxy_enabled);
    EXPECT_EQ(karv->networking_mode, "nat") << "only its own event changes the page's hint";
    const std::pair<const TextField*, std::string> inputs[] = {
        {&karv->memory_input, "8GB"},
        {&karv->processors_input, "4"},
        {&karv->proxy_host_input, "proxy.local"},
        {&karv->proxy_port_input, "3128"},
        {&karv->proxy_user_input, "me"},
        {&karv->proxy_password_input, "pé"},
        {&karv->no_proxy_input, "localhost"},
    };
    for (const auto& [field, text] : inputs) {
        EXPECT_EQ(field->text(), text);
        EXPECT_EQ(field->cursor(), character_count(text));
    }
}

} // namespace
} // namespace karv::gui
