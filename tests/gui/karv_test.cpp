/*
 * Drives the root view through its public members and checks what it shows, which jobs it sends
 * and when it asks for a redraw. The KarvState tests use the fixture, where jobs are read back as
 * labels in sending order and no worker answers them. The KarvLog and TargetMachine tests build a
 * bare view with empty channel ends, while KarvCreate starts the real worker thread and lets the
 * event pump carry its answer back. Settings pass through the file in the simulated host's data
 * folder, so a test can write it before opening the view or read it afterwards.
 */
#include "core/lifecycle/file_io.hpp"
#include "core/settings/settings.hpp"
#include "gui/app/event_pump.hpp"
#include "gui/karv_fixture.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace karv::gui {
namespace {

namespace fs = std::filesystem;
using Labels = std::vector<std::string>;
// The empty subclass gives these tests their suite name; SetUp in the base has already opened one
// view, and sent its first job, before a test body runs.
class KarvState : public test::KarvFixture {};

TEST_F(KarvState, AfterOpeningEverythingIsEmptyAndTheMachineListIsAskedFor) {
    EXPECT_EQ(karv->status_line, "Ready");
    EXPECT_EQ(karv->page, Page::Machines);
    EXPECT_FALSE(karv->dialog);
    EXPECT_TRUE(karv->log.empty() && karv->machine_list.empty() && karv->port_forwards.empty() &&
                karv->tasks.empty() && karv->disks.empty());
    EXPECT_FALSE(karv->usb_devices);
    EXPECT_FALSE(karv->selected_machine || karv->selected_usb || karv->selected_task ||
                 karv->selected_disk);
    EXPECT_EQ(karv->networking_mode, "nat");
    EXPECT_EQ(karv->settings_form.networking_mode, "nat");
    EXPECT_FALSE(karv->settings_loaded);
    // No settings file: the defaults.
    EXPECT_EQ(karv->font_scale, 1.0f);
    EXPECT_FALSE(karv->proxy_enabled);
    EXPECT_EQ(karv->settings_form.proxy.no_proxy, "localhost,127.0.0.1");
    // The inputs start empty although the form behind them already holds defaults, such as the
    // no_proxy list checked above.
    for (const TextField* field :
         {&karv->modal_input, &karv->conf_editor, &karv->memory_input, &karv->processors_input,
          &karv->proxy_host_input, &karv->proxy_port_input, &karv->proxy_user_input,
          &karv->proxy_password_input, &karv->no_proxy_input})
        EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(karv->conf_editor.multiline());
    EXPECT_TRUE(karv->proxy_password_input.masked());
    EXPECT_EQ(karv->memory_input.placeholder(), "e.g. 8GB");
    EXPECT_EQ(sent_jobs(), (Labels{"Reading distributions"}));
    // The pump is driven by a timer of the UI host, so no event can reach the view until a test
    // advances the clock by 60 ms.
    ASSERT_EQ(ui.timers.size(), 1u) << "the event pump waits for its first pass";
    EXPECT_EQ(ui.timers[0].due, std::chrono::milliseconds(60));
}

// Only the proxy switch and the proxy of the form take the file's values; the inputs stay empty
// until the settings are read for the Settings page.
TEST_F(KarvState, OpeningTakesTheTextSizeAndTheProxyFromTheSettingsFile) {
    Settings settings;
    settings.font_scale = 1.5f;
    settings.proxy = {true, "proxy.local", "3128", "me", "pw", "localhost"};
    ASSERT_TRUE(save_settings(settings).ok());
    // The fixture opened its view before the file existed, so the view has to be built a second
    // time to read the saved values.
    open();
    EXPECT_EQ(karv->font_scale, 1.5f);
    EXPECT_TRUE(karv->proxy_enabled);
    EXPECT_EQ(karv->settings_form.proxy, settings.proxy);
    EXPECT_EQ(karv->proxy_host_input.text(), "");
    EXPECT_FALSE(karv->settings_loaded);
}

TEST_F(KarvState, SelectingAPageSendsItsLoadJobsAndAlwaysTheMachineList) {
    // Takes out the job sent on opening; otherwise it would show up in the first comparison below.
    sent_jobs();
    // Order counts in these lists: the page's own reads come first and the machine list last.
    // Machines has no extra read, so the list is asked for once there, not twice.
    const std::pair<Page, Labels> pages[] = {
        {Page::Machines, {"Reading distributions"}},
        {Page::Network, {"Reading port forwards", "Reading .wslconfig", "Reading distributions"}},
        {Page::Usb, {"Reading USB devices", "Reading distributions"}},
        {Page::Tasks, {"Reading scheduled tasks", "Reading distributions"}},
        {Page::Disks, {"Reading disks", "Reading distributions"}},
        {Page::Settings, {"Reading settings", "Reading distributions"}},
        // The current page again: that is how Refresh re-reads it.
        {Page::Settings, {"Reading settings", "Reading distributions"}},
    };
    // The counter moves along with the loop, so each selection must cause exactly one redraw, also
    // when the page stays the same.
    int redraws = ui.redraws;
    for (const auto& [page, jobs] : pages) {
        karv->select_page(page);
        EXPECT_EQ(karv->page, page);
        EXPECT_EQ(sent_jobs(), jobs) << page_label(page);
        EXPECT_EQ(ui.redraws, ++redraws);
    }
}

TEST_F(KarvState, DispatchQueuesTheMachineListBehindEveryJobThatChangesMachines) {
    sent_jobs();
    // The flag says whether the machine list is read again after the job. Writing a machine's conf
    // and shutting down count as changes too, while the jobs on ports, USB devices, tasks, disks
    // and settings do not. A new kind of job needs a row here with its flag.
    const std::pair<Job, bool> jobs[] = {
        {Job{Job::ListMachines{}}, false},
        {Job{Job::ReadDetails{"a"}}, false},
        {Job{Job::Create{"a"}}, true},
        {Job{Job::Start{"a"}}, true},
        {Job{Job::Stop{"a"}}, true},
        {Job{Job::Delete{"a"}}, true},
        {Job{Job::SetDefault{"a"}}, true},
        {Job{Job::Clone{"a", "b"}}, true},
        {Job{Job::Export{"a", {}}}, true},
        {Job{Job::Restore{"a", {}}}, true},
        {Job{Job::Compact{"a"}}, true},
        {Job{Job::Move{"a", {}}}, true},
        {Job{Job::MakeSparse{"a", true}}, true},
        {Job{Job::ReadWslConf{"a"}}, false},
        {Job{Job::WriteWslConf{"a", ""}}, true},
        {Job{Job::Shutdown{}}, true},
        {Job{Job::ListForwards{}}, false},
        {Job{Job::ReadNetworkingMode{}}, false},
        {Job{Job::PublishPort{"a", "80"}}, false},
        {Job{Job::RemoveForward{"0.0.0.0", 80}}, false},
        {Job{Job::RepairForwards{}}, false},
        {Job{Job::ListUsb{}}, false},
        {Job{Job::AttachUsb{"1-1", "a"}}, false},
        {Job{Job::DetachUsb{"1-1"}}, false},
        {Job{Job::ListTasks{}}, false},
        {Job{Job::ScheduleTask{"t", "a", "c", {}}}, false},
        {Job{Job::RunTask{"t"}}, false},
        {Job{Job::DeleteTask{"t"}}, false},
        {Job{Job::ListDisks{}}, false},
        {Job{Job::MountDisk{"d", {}}}, false},
        {Job{Job::MountImage{{}}}, false},
        {Job{Job::UnmountAll{}}, false},
        {Job{Job::ReadSettings{}}, false},
        {Job{Job::SaveSettings{}}, false},
    };
    const int redraws = ui.redraws;
    for (const auto& [job, reread] : jobs) {
        karv->dispatch_job(job);
        // The job itself must come before the list: jobs are received in sending order, so a list
        // sent first would show the state before the change.
        Labels expected{job_label(job)};
        if (reread)
            expected.push_back("Reading distributions");
        EXPECT_EQ(sent_jobs(), expected);
    }
    EXPECT_EQ(ui.redraws, redraws) << "dispatching leaves the redraw to its caller";
}

// A send to a worker that has ended is dropped without a trace.
TEST_F(KarvState, JobsForAWorkerThatHasEndedAreDropped) {
    // Giving up the receiving end leaves the view's sender with nobody to read it, as when the
    // worker is gone. The page must still change, and neither call may throw or block.
    worker_jobs.release();
    karv->select_page(Page::Usb);
    karv->dispatch_job(Job{Job::Start{"dev"}});
    EXPECT_EQ(karv->page, Page::Usb);
}

// One run of append_log calls on a fresh view, with the lines the log must hold afterwards.
struct LogCase {
    const char* title;
    std::vector<std::pair<std::string, bool>> texts; // text, partial
    Labels log;
};

// A text is joined to the last line only if it is not partial, starts with a space and follows a
// line ending in "...". In the first case " done." meets all three, so two calls leave one line;
// each later case about joining breaks one of the conditions.
TEST(KarvLog, LinesAndContinuations) {
    const LogCase cases[] = {
        {"a step and its outcome share one line",
         {{"dev: starting ...", true}, {" done.", false}},
         {"dev: starting ... done."}},
        {"an outcome after a line without \"...\" is a line of its own",
         {{"dev: ready", false}, {" done.", false}},
         {"dev: ready", " done."}},
        {"a partial text never joins", {{"a ...", true}, {" b ...", true}}, {"a ...", " b ..."}},
        {"a text without a leading space never joins",
         {{"a ...", true}, {"done.", false}},
         {"a ...", "done."}},
        {"line feeds at the end go; a carriage return and spaces stay",
         {{"one\n\n", false}, {"two \r\n", false}},
         {"one", "two \r"}},
        {"an empty text is an empty line, also after \"...\"",
         {{"a ...", true}, {"", false}, {"\n", false}},
         {"a ...", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        test::ManualUiHost ui;
        Karv karv(ui, Settings{}, {}, {});
        for (const auto& [text, partial] : c.texts)
            karv.append_log(text, partial);
        EXPECT_EQ(karv.log, c.log);
        // append_log changes the log only; asking for a redraw is left to its caller.
        EXPECT_EQ(ui.redraws, 0);
    }
}

TEST(KarvLog, KeepsTheNewest2000LinesOnceATextIsNotPartial) {
    test::ManualUiHost ui;
    Karv karv(ui, Settings{}, {}, {});
    for (int i = 0; i < 2000; ++i)
        karv.append_log(fmt::format("line {}", i), false);
    karv.append_log("line 2000", false);
    ASSERT_EQ(karv.log.size(), 2000u);
    EXPECT_EQ(karv.log.front(), "line 1");
    EXPECT_EQ(karv.log.back(), "line 2000");
    for (int i = 0; i < 5; ++i)
        karv.append_log(fmt::format("step {} ...", i), true);
    EXPECT_EQ(karv.log.size(), 2005u) << "partial lines wait for the next whole one";
    karv.append_log(" done.", false);
    ASSERT_EQ(karv.log.size(), 2000u);
    EXPECT_EQ(karv.log.front(), "line 6");
    EXPECT_EQ(karv.log.back(), "step 4 ... done.");
}

// Reads the file anew, so it tells what was written to disk and not what the view holds in memory.
float saved_scale() {
    return load_settings().font_scale;
}

// The zoom buttons multiply in 32-bit floats by 1.1 and by 0.90909088.
TEST_F(KarvState, TextSizeStepsAreClampedShownAndRemembered) {
    Labels statuses;
    for (int i = 0; i < 10; ++i) {
        // Nine steps from 1.0 reach about 2.358; the tenth would give 2.594 and is held at 2.5.
        karv->set_text_size(karv->font_scale * 1.1f);
        statuses.push_back(karv->status_line);
    }
    EXPECT_EQ(statuses,
              (Labels{"Text size 110%", "Text size 121%", "Text size 133%", "Text size 146%",
                      "Text size 161%", "Text size 177%", "Text size 195%", "Text size 214%",
                      "Text size 236%", "Text size 250%"}));
    EXPECT_EQ(karv->font_scale, 2.5f);
    EXPECT_EQ(saved_scale(), 2.5f);

    // At the limit another step changes nothing: no save, no status, no redraw.
    fs::remove(host.data_dir() / "settings.json");
    // A marker that a rewritten status would replace; the settings file was removed just above for
    // the same reason, since a save would bring it back.
    karv->status_line = "unchanged";
    const int redraws = ui.redraws;
    karv->set_text_size(karv->font_scale * 1.1f);
    EXPECT_EQ(karv->status_line, "unchanged");
    EXPECT_EQ(ui.redraws, redraws);
    EXPECT_FALSE(fs::exists(host.data_dir() / "settings.json"));

    karv->set_text_size(1.0f);
    statuses.clear();
    for (int i = 0; i < 5; ++i) {
        // The fourth step would give about 0.683 and is held at 0.7. The fifth changes nothing, so
        // the last entry is the status left by the fourth.
        karv->set_text_size(karv->font_scale * 0.90909088f);
        statuses.push_back(karv->status_line);
    }
    EXPECT_EQ(statuses, (Labels{"Text size 91%", "Text size 83%", "Text size 75%", "Text size 70%",
                                "Text size 70%"}));
    EXPECT_EQ(saved_scale(), 0.7f);

    // A NaN compares false with both limits and would pass through a plain clamp, so it needs a
    // case of its own: it resets the size to 100%.
    karv->set_text_size(std::nanf(""));
    EXPECT_EQ(karv->font_scale, 1.0f);
    EXPECT_EQ(karv->status_line, "Text size 100%");
    karv->set_text_size(3.0f);
    EXPECT_EQ(karv->status_line, "Text size 250%");
}

TEST_F(KarvState, AFailedSaveOfTheTextSizeIsIgnored) {
    // The data folder cannot be made: a file stands in its place.
    test::write_file(host.data_dir(), "not a folder");
    // The new size applies and is shown before anyone could know whether it was kept, and the
    // failed write leaves no line in the log.
    karv->set_text_size(1.1f);
    EXPECT_FLOAT_EQ(karv->font_scale, 1.1f);
    EXPECT_EQ(karv->status_line, "Text size 110%");
    EXPECT_TRUE(karv->log.empty());
}

TEST_F(KarvState, OpeningADialogReplacesTheOpenOneAndFillsThePromptInput) {
    karv->open_modal("", ModalState{ModalState::NewMachine{}});
    // Counted after the first dialog opened, so the check below covers the replacement alone.
    const int redraws = ui.redraws;
    karv->open_modal("dév€", ModalState{ModalState::Clone{"dev"}});
    EXPECT_EQ(ui.redraws, redraws + 1);
    ASSERT_TRUE(karv->dialog);
    auto* clone = std::get_if<ModalState::Clone>(&karv->dialog->value);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->source, "dev");
    EXPECT_EQ(karv->modal_input.text(), "dév€");
    // The cursor stands at the end and counts characters: the text has 4 of them but takes 7 bytes
    // in UTF-8.
    EXPECT_EQ(karv->modal_input.cursor(), 4u);
}

// A copy of a confirmation carries its own job: submitting the copy and closing the dialog
// leaves the submitted job whole.
TEST_F(KarvState, AConfirmationsCopyOwnsItsJob) {
    karv->open_modal("", ModalState{ModalState::Confirm{"Delete dev?", Job{Job::Delete{"dev"}}}});
    sent_jobs();
    // The original goes away before its job is dispatched. If the copy merely pointed to the job,
    // the dispatch below would use a destroyed one.
    ModalState copy = *karv->dialog;
    karv->dialog.reset();
    karv->dispatch_job(std::get<ModalState::Confirm>(copy.value).job);
    EXPECT_EQ(sent_jobs(), (Labels{"Deleting dev", "Reading distributions"}));
}

// A selected machine wins; without one, a single machine is the obvious target, and with none or
// several there is no answer rather than a guess.
TEST(TargetMachine, TheSelectionElseTheOnlyMachine) {
    test::ManualUiHost ui;
    Karv karv(ui, Settings{}, {}, {});
    EXPECT_EQ(target_machine(karv), std::nullopt) << "no machines";
    karv.machine_list = {DistroDetails{.name = "dev"}};
    EXPECT_EQ(target_machine(karv), "dev");
    karv.machine_list.push_back(DistroDetails{.name = "web"});
    EXPECT_EQ(target_machine(karv), std::nullopt) << "two machines, none selected";
    karv.selected_machine = "web";
    EXPECT_EQ(target_machine(karv), "web");
}

// The window's own start: the worker thread runs the first machine list against the simulated
// host, and the pump brings it into the view.
TEST(KarvCreate, TheWorkerAndThePumpBringTheFirstMachineList) {
    test::FakeHost host;
    host.import_distribution("dev", true);
    test::ManualUiHost ui;
    auto created = Karv::create(ui);
    ASSERT_TRUE(created.ok()) << created.error().text();
    auto karv = std::move(*created);
    // The worker runs in real time, so the wait has a limit: a worker that never answers fails the
    // test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (karv->status_line != "Reading distributions: done" &&
           std::chrono::steady_clock::now() < deadline) {
        // Two clocks are in play. The sleep gives the worker thread real time to finish, and the
        // advance moves the manual clock by one pump interval so that its events are taken in.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ui.advance(std::chrono::milliseconds(60));
    }
    EXPECT_EQ(karv->status_line, "Reading distributions: done");
    ASSERT_EQ(karv->machine_list.size(), 1u);
    EXPECT_EQ(karv->machine_list[0].name, "dev");
    // The view gone, the pump ends at its next pass.
    karv.reset();
    // One more pass is needed for the pump to notice that the view is gone; it must then not set a
    // new timer.
    ui.advance(std::chrono::milliseconds(60));
    EXPECT_TRUE(ui.timers.empty());
}

} // namespace
} // namespace karv::gui
