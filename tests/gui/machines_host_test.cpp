// The Machines page against the simulated Windows host: opening a machine in Explorer, a
// terminal or VS Code from the UI thread, a new machine from "new" to its row through the real
// worker, and the machine list read side by side.

#include "core/download/tuning.hpp"
#include "core/host_capture.hpp"
#include "core/platform/hash.hpp"
#include "core/platform/process.hpp"
#include "core/settings/settings.hpp"
#include "gui/app/event_pump.hpp"
#include "gui/karv_fixture.hpp"
#include "gui/modal/modal.hpp"
#include "gui/page_probe.hpp"
#include "gui/pages.hpp"
#include "gui/worker/executor.hpp"
#include "support/http_server.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <thread>

namespace karv::gui {
namespace {

using testing::click;
using testing::node_by_id;
using testing::texts_of;
using Call = std::vector<std::string>;

class OpenMachine : public test::KarvFixture {
  protected:
    void SetUp() override {
        KarvFixture::SetUp();
        test::write_distros(host, R"([{"name": "dev", "state": "Running"}])");
        Settings settings;
        settings.directories["dev"] = "/srv/app";
        settings.proxy = {true, "proxy.local", "3128", "", "", "localhost"};
        ASSERT_TRUE(save_settings(settings).ok());
        sent_jobs();
    }
    // Draws the page with `name` selected and clicks the control.
    void click_for(const std::string& name, const std::string& id) {
        karv->selected_machine = name;
        click(render_machines_page(*karv, karv), id);
    }
};

struct OpenCase {
    std::string id;
    std::string machine;
    std::string tool; // the program that starts, empty when none may
    std::function<void(const Call&)> check;
    std::vector<std::string> log;
};

// The settings are read at the click: the saved start directory and proxy are those of the
// file now, not of the file when the window opened.
TEST_F(OpenMachine, EachOpenerStartsItsProgramOrLogsWhyNot) {
    std::vector<OpenCase> cases = {
        {"files",
         "dev",
         "explorer.exe",
         [](const Call& call) {
             EXPECT_EQ(call, (Call{"explorer.exe", "\\\\wsl.localhost\\dev"}));
         },
         {}},
        {"code",
         "dev",
         "code.exe",
         [](const Call& call) {
             EXPECT_EQ(call, (Call{"code.exe", "--remote", "wsl+dev", "/srv/app"}));
         },
         {}},
        {"terminal",
         "dev",
         "wt.exe",
         [](const Call& call) {
             ASSERT_GE(call.size(), 13u);
             auto wsl = platform::find_program("wsl.exe", std::nullopt);
             ASSERT_TRUE(wsl);
             EXPECT_EQ(Call(call.begin(), call.begin() + 9),
                       (Call{"wt.exe", "new-tab", "--title", "WSL: dev", wsl->string(), "-d", "dev",
                             "--cd", "/srv/app"}));
             EXPECT_NE(call.back().find("export HTTP_PROXY=http://proxy.local:3128"),
                       std::string::npos)
                 << call.back();
             EXPECT_NE(call.back().find("NO_PROXY=localhost"), std::string::npos);
         },
         {}},
        // Explorer does not check the name; the terminal and VS Code do.
        {"files",
         "ghost",
         "explorer.exe",
         [](const Call& call) {
             EXPECT_EQ(call, (Call{"explorer.exe", "\\\\wsl.localhost\\ghost"}));
         },
         {}},
        {"terminal", "ghost", "", nullptr, {"error: ghost: not registered"}},
        {"code", "ghost", "", nullptr, {"error: ghost: not registered"}},
    };
    // Names that VS Code's launcher would read as commands: refused before anything runs.
    for (std::string name : {"a&pwned", "a|pwned", "a\" & pwned & \"b", "a>x", "a%PATH%"})
        cases.push_back({"code",
                         name,
                         "",
                         nullptr,
                         {"error: " + name +
                          ": VS Code cannot be opened for a distribution whose name holds any of "
                          "\" & | < > ^ % ! ( ) or a control character"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id + " for " + c.machine);
        std::filesystem::remove(host.state / "calls.log");
        karv->log.clear();
        karv->dialog = ModalState{ModalState::Notice{"earlier", "stays"}};
        int redraws = ui.redraws;
        click_for(c.machine, c.id);
        EXPECT_EQ(karv->log, c.log);
        EXPECT_GT(ui.redraws, redraws);
        EXPECT_EQ(karv->status_line, "Ready");
        EXPECT_TRUE(karv->dialog &&
                    std::holds_alternative<ModalState::Notice>(karv->dialog->value));
        EXPECT_TRUE(sent_jobs().empty());
        if (c.tool.empty()) {
            for (const char* tool : {"wt.exe", "cmd.exe", "code.exe", "explorer.exe", "pwned.exe"})
                EXPECT_TRUE(host.calls_of(tool).empty()) << tool;
            continue;
        }
        auto calls = test::wait_for_calls(host, c.tool);
        ASSERT_EQ(calls.size(), 1u);
        c.check(calls[0]);
    }
}

// The window opens VS Code in the saved start directory through the same check as the command
// line: one that code.cmd would read a variable into is refused, and nothing starts.
TEST_F(OpenMachine, CodeRefusesASavedStartDirectoryWithAVariable) {
    Settings settings;
    settings.directories["dev"] = "/srv/!KARVX!";
    ASSERT_TRUE(save_settings(settings).ok());
    std::filesystem::remove(host.state / "calls.log");
    click_for("dev", "code");
    EXPECT_EQ(karv->log, (std::vector<std::string>{
                             "error: /srv/!KARVX!: VS Code cannot be opened in a directory whose "
                             "name holds any of \" & | < > ^ % !"}));
    EXPECT_TRUE(host.calls().empty()) << host.calls().front().front();
}

// Pumps the worker's events into the view until `done` holds.
bool pump_until(Karv& karv, test::ManualUiHost& ui, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ui.advance(kPumpInterval);
    }
    (void)karv;
    return done();
}

bool lists(const Karv& karv, const std::string& name) {
    for (const auto& m : karv.machine_list)
        if (m.name == name)
            return true;
    return false;
}

// The whole way of a new machine: the button, the prompt, the worker's creation with the
// download of the image, and the re-read list that brings its row.
TEST(MachinesEndToEnd, NewMachineFromTheButtonToItsRow) {
    test::FakeHost host;
    host.import_distribution("dev", true);
    test::HttpServer server;
    ScopedImageServer image_server{server.url()};
    const std::string image = "a small stand-in root file system";
    platform::Hasher hasher(platform::HashAlgorithm::Sha256);
    hasher.update(image);
    auto digest = hasher.finish();
    ASSERT_TRUE(digest.ok());
    const std::string folder = "/wsl/releases/noble/current/";
    server.serve(folder + "ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz", {.body = image});
    server.serve(folder + "SHA256SUMS", {.body = platform::to_hex(*digest) +
                                                 " *ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz\n"});

    test::ManualUiHost ui;
    auto created = Karv::create(ui);
    ASSERT_TRUE(created.ok()) << created.error().text();
    auto karv = std::move(*created);
    ASSERT_TRUE(pump_until(*karv, ui, [&] { return lists(*karv, "dev"); }));
    EXPECT_FALSE(node_by_id(render_machines_page(*karv, karv), "start").on_click)
        << "nothing is selected yet";

    click(render_machines_page(*karv, karv), "new");
    ASSERT_TRUE(karv->dialog);
    ASSERT_TRUE(std::holds_alternative<ModalState::NewMachine>(karv->dialog->value));
    karv->modal_input.set_text("  box  ");
    auto dialog = render_modal(*karv, karv);
    ASSERT_EQ(dialog.size(), 1u);
    click(dialog[0], "modal-ok");
    EXPECT_FALSE(karv->dialog);

    ASSERT_TRUE(pump_until(*karv, ui, [&] {
        return lists(*karv, "box") && karv->status_line == "Reading distributions: done";
    })) << karv->status_line;
    Element page = render_machines_page(*karv, karv);
    const Node& row = node_by_id(page, "machine-box");
    EXPECT_TRUE(texts_of(row).starts_with("box|Stopped|2|yes|")) << texts_of(row);
    EXPECT_NE(std::find(karv->log.begin(), karv->log.end(), "box: importing WSL distribution ..."),
              karv->log.end());
    click(page, "machine-box");
    EXPECT_EQ(karv->selected_machine, "box");
}

// More machines than one refresh reads at once: each keeps its place in the list and its own
// details, whatever order their reads finish in.
TEST(MachineListRead, RowsKeepTheListOrderAndTheirOwnDetails) {
    test::FakeHost host;
    nlohmann::json distros = nlohmann::json::array();
    for (int i = 0; i < 11; ++i) {
        nlohmann::json d = {{"name", fmt::format("m{:02}", 10 - i)}};
        d["state"] = i % 3 == 0 ? "Stopped" : "Running";
        d["ipv4"] = fmt::format("172.20.1.{}", 10 - i);
        distros.push_back(d);
    }
    test::write_distros(host, distros.dump());
    auto rows = list_distributions();
    ASSERT_TRUE(rows.ok());
    auto read = details_for_rows(std::move(*rows));
    ASSERT_TRUE(read.ok()) << read.error().text();
    const auto& details = *read;
    ASSERT_EQ(details.size(), 11u);
    for (int i = 0; i < 11; ++i) {
        const auto& d = details[static_cast<std::size_t>(i)];
        SCOPED_TRACE(d.name);
        EXPECT_EQ(d.name, fmt::format("m{:02}", 10 - i));
        EXPECT_EQ(d.running, i % 3 != 0);
        EXPECT_EQ(d.ipv4,
                  d.running ? std::optional(fmt::format("172.20.1.{}", 10 - i)) : std::nullopt);
    }
}

} // namespace
} // namespace karv::gui
