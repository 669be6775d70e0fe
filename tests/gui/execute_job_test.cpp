// Every kind of job through the worker's loop and the job executor against the simulated
// Windows host: the events each sends, and what it leaves behind.

#include "core/lifecycle/file_io.hpp"
#include "core/platform/credentials.hpp"
#include "core/settings/settings.hpp"
#include "gui/event_text.hpp"
#include "gui/system_host_state.hpp"
#include "gui/worker/executor.hpp"
#include "gui/worker/worker.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace karv::gui {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Texts = std::vector<std::string>;

// A machine with two distributions: "dev" (created by the program, running, 172.20.1.2) and
// "web" (registered elsewhere, stopped), a port-proxy rule on 8080 for each of two addresses,
// two USB devices and one physical disk besides the boot disk.
class Machine {
  public:
    test::FakeHost host;

    Machine() {
        host.import_distribution("dev", true);
        host.import_distribution("web", false);
        edit_distro("dev", [](json& d) {
            d["state"] = "Running";
            d["ipv4"] = "172.20.1.2";
            d["files"]["/etc/wsl.conf"] = "[boot]\nsystemd=true\n";
        });
        write_state("netsh.json", test::port_rules_on_8080());
        write_state("usbipd.json", {{"devices",
                                     {test::shared_serial_converter(),
                                      {{"busid", "2-1"},
                                       {"vid_pid", "046d:c52b"},
                                       {"description", "Logitech USB Input Device"},
                                       {"guid", nullptr},
                                       {"client", nullptr}}}}});
        write_state("disks.json", test::boot_and_backup_disks());
    }

    void edit_distro(const std::string& name, const std::function<void(json&)>& edit) const {
        auto distros = json::parse(test::read_file(host.state / "distros.json"));
        for (auto& d : distros)
            if (d["name"] == name)
                edit(d);
        test::write_file(host.state / "distros.json", distros.dump());
    }
    json distro(const std::string& name) const {
        for (auto& d : json::parse(test::read_file(host.state / "distros.json")))
            if (d["name"] == name)
                return d;
        return nullptr;
    }
    void write_state(const std::string& file, const json& value) const {
        test::write_file(host.state / file, value.dump());
    }
    json state(const std::string& file) const {
        return json::parse(test::read_file(host.state / file));
    }
    fs::path wslconfig() const { return host.profile / ".wslconfig"; }
    fs::path settings_file() const { return host.data_dir() / "settings.json"; }
    // Where the stand-in credential store keeps the proxy password.
    fs::path proxy_credential() const {
        return host.host / "karv-host" / "credentials" / "karv%2Fproxy.json";
    }
    void save(const Settings& settings) const { ASSERT_TRUE(save_settings(settings).ok()); }
    json saved_forwards() const {
        return json::parse(test::read_file(settings_file())).value("forwards", json::object());
    }
    std::vector<std::string> rules() const {
        std::vector<std::string> out;
        json netsh = state("netsh.json");
        for (auto& r : netsh["portproxy"])
            out.push_back(r["listenaddress"].get<std::string>() + ":" +
                          r["listenport"].get<std::string>() + " -> " +
                          r["connectaddress"].get<std::string>() + ":" +
                          r["connectport"].get<std::string>());
        return out;
    }
};

// The events of one job run by the worker's loop on this thread.
Texts run(Job job) {
    auto [job_sender, job_receiver] = make_channel<Job>();
    auto [event_sender, event_receiver] = make_channel<WorkerEvent>();
    job_sender.send(std::move(job));
    job_sender.release();
    worker_loop(std::move(job_receiver), std::move(event_sender), execute_job);
    Texts texts;
    while (auto event = event_receiver.try_receive())
        texts.push_back(test::event_text(*event));
    return texts;
}

struct Case {
    const char* title;
    std::function<void(Machine&)> setup;
    Job job;
    Texts events;
    std::function<void(Machine&)> check;
    // For a job that names files of the machine: builds it in place of `job`.
    std::function<Job(Machine&)> make_job;
};

void run_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Machine machine;
        if (c.setup)
            c.setup(machine);
        Texts expected = c.events;
        for (auto& text : expected)
            for (auto at = text.find("{root}"); at != std::string::npos; at = text.find("{root}"))
                text.replace(at, 6, path_text(machine.host.root));
        EXPECT_EQ(run(c.make_job ? c.make_job(machine) : c.job), expected);
        if (c.check)
            c.check(machine);
    }
}

auto nothing = [](Machine&) {};

TEST(ExecuteJob, DistributionJobs) {
    run_cases({
        {"the machine list probes every listed distribution",
         nothing,
         Job{Job::ListMachines{}},
         {"progress: Reading distributions ...", "machines: dev (running), web",
          "progress: Reading distributions: done"}},
        {"a wsl.exe that cannot run fails the list instead of emptying it",
         [](Machine& m) { m.host.set_env("PATH", path_text(m.host.root / "no-tools")); },
         Job{Job::ListMachines{}},
         {"progress: Reading distributions ...",
          "failed: Reading distributions | wsl.exe not found — is WSL installed? (quiet)"}},
        {"details",
         nothing,
         Job{Job::ReadDetails{"dev"}},
         {"progress: Reading dev ...", "details: dev (running)", "progress: Reading dev: done"}},
        {"create refuses a taken name",
         nothing,
         Job{Job::Create{"web"}},
         {"progress: Creating web ...", "failed: Creating web | web: already registered"}},
        {"create refuses a name WSL cannot take",
         nothing,
         Job{Job::Create{"bad name"}},
         {"progress: Creating bad name ...",
          "failed: Creating bad name | bad name: invalid distribution name"}},
        {"start",
         nothing,
         Job{Job::Start{"web"}},
         {"progress: Starting web ...", "partial: web: starting ...", "log:  done.",
          "progress: Starting web: done"},
         [](Machine& m) { EXPECT_EQ(m.distro("web")["state"], "Running"); }},
        {"stop",
         nothing,
         Job{Job::Stop{"dev"}},
         {"progress: Stopping dev ...", "progress: Stopping dev: done"},
         [](Machine& m) { EXPECT_EQ(m.distro("dev")["state"], "Stopped"); }},
        {"stop of a name that is not registered",
         nothing,
         Job{Job::Stop{"ghost"}},
         {"progress: Stopping ghost ...", "failed: Stopping ghost | ghost: not registered"}},
        {"delete",
         nothing,
         Job{Job::Delete{"web"}},
         {"progress: Deleting web ...", "log: web: removing WSL distribution",
          "progress: Deleting web: done"},
         [](Machine& m) { EXPECT_EQ(m.distro("web"), nullptr); }},
        {"set default",
         nothing,
         Job{Job::SetDefault{"web"}},
         {"progress: Making web the default ...", "log: web: is now the default distribution",
          "progress: Making web the default: done"},
         [](Machine& m) { EXPECT_EQ(m.distro("web")["is_default"], true); }},
        {"clone to the default place",
         nothing,
         Job{Job::Clone{"web", "web2"}},
         {"progress: Cloning web to web2 ...", "log: web: exporting to web.tar ...",
          "log: web: exported 353 B", "log: web2: importing web.tar ...", "log: web2: imported",
          "progress: Cloning web to web2: done"},
         [](Machine& m) { EXPECT_NE(m.distro("web2"), nullptr); }},
        {"export as a tar archive",
         nothing,
         {},
         {"progress: Exporting web ...", "log: web: exporting to web.tar ...",
          "log: web: exported 353 B", "progress: Exporting web: done"},
         [](Machine& m) { EXPECT_TRUE(fs::is_regular_file(m.host.root / "web.tar")); },
         [](Machine& m) {
             return Job{Job::Export{"web", m.host.root / "web.tar"}};
         }},
        {"restore into the default place",
         [](Machine& m) { test::write_file(m.host.root / "backup.tar", "tar"); },
         {},
         {"progress: Restoring copy ...", "log: copy: importing backup.tar ...",
          "log: copy: imported", "progress: Restoring copy: done"},
         [](Machine& m) { EXPECT_NE(m.distro("copy"), nullptr); },
         [](Machine& m) {
             return Job{Job::Restore{"copy", m.host.root / "backup.tar"}};
         }},
        {"compact",
         nothing,
         Job{Job::Compact{"web"}},
         {"progress: Compacting web ...",
          "log: stopping WSL entirely — the disk stays attached to the shared VM until it stops",
          "log: web: compacting 7 B (administrator permission required) ...",
          "log: web: nothing left to recover — the disk is already as small as it can be",
          "progress: Compacting web: done"}},
        {"move",
         nothing,
         {},
         {"progress: Moving web ...",
          "log: web: moving disk to {root}/moved (administrator permission required) ...",
          "log: web: disk is now at {root}/moved", "progress: Moving web: done"},
         {},
         [](Machine& m) {
             return Job{Job::Move{"web", m.host.root / "moved"}};
         }},
        {"sparse off has the same label",
         nothing,
         Job{Job::MakeSparse{"web", false}},
         {"progress: Making web's disk sparse ...",
          "log: stopping WSL entirely — the disk stays attached to the shared VM until it stops",
          "log: web: sparse disk disabled", "progress: Making web's disk sparse: done"}},
        {"shutdown",
         nothing,
         Job{Job::Shutdown{}},
         {"progress: Shutting WSL down ...", "log: WSL is shut down",
          "progress: Shutting WSL down: done"},
         [](Machine& m) { EXPECT_EQ(m.distro("dev")["state"], "Stopped"); }},
    });
}

TEST(ExecuteJob, WslConfJobs) {
    run_cases({
        {"the editor gets the document as the INI writer renders it",
         nothing,
         Job{Job::ReadWslConf{"dev"}},
         {"progress: Reading dev's wsl.conf ...", "wslconf: dev | [boot]\nsystemd=true\n",
          "progress: Reading dev's wsl.conf: done"}},
        {"a missing file opens an empty editor",
         nothing,
         Job{Job::ReadWslConf{"web"}},
         {"progress: Reading web's wsl.conf ...", "wslconf: web | ",
          "progress: Reading web's wsl.conf: done"}},
        {"a file that cannot be read fails instead of opening an empty editor",
         [](Machine& m) { m.host.set_switch("wsl-conf-unreadable"); },
         Job{Job::ReadWslConf{"dev"}},
         {"progress: Reading dev's wsl.conf ...",
          "failed: Reading dev's wsl.conf | dev: could not read /etc/wsl.conf — cat: "
          "/etc/wsl.conf: Permission denied"}},
        {"a file the INI reader rejects fails too",
         [](Machine& m) {
             m.edit_distro("dev", [](json& d) { d["files"]["/etc/wsl.conf"] = "[boot\n"; });
         },
         Job{Job::ReadWslConf{"dev"}},
         {"progress: Reading dev's wsl.conf ...",
          "failed: Reading dev's wsl.conf | dev: /etc/wsl.conf is not a valid INI file — line 1: a "
          "section header that does not end with \"]\" — fix it "
          "inside the distribution"}},
        {"a distribution that is not registered",
         nothing,
         Job{Job::ReadWslConf{"ghost"}},
         {"progress: Reading ghost's wsl.conf ...",
          "failed: Reading ghost's wsl.conf | ghost: could not read /etc/wsl.conf — There is no "
          "distribution with the supplied name."}},
        {"writing keeps the old file as the backup and stops the distribution",
         nothing,
         Job{Job::WriteWslConf{"dev", "[boot]\nsystemd=false\n[network]\nhostname = box\n"}},
         {"progress: Writing dev's wsl.conf ...",
          "log: dev: /etc/wsl.conf written (the old one is at /etc/wsl.conf.bak)",
          "progress: Writing dev's wsl.conf: done"},
         [](Machine& m) {
             auto files = m.distro("dev")["files"];
             EXPECT_EQ(files["/etc/wsl.conf"],
                       "[boot]\nsystemd=false\n\n[network]\nhostname=box\n");
             EXPECT_EQ(files["/etc/wsl.conf.bak"], "[boot]\nsystemd=true\n");
         }},
        {"the editor shows the file's comments and writes them back",
         [](Machine& m) {
             m.edit_distro("dev", [](json& d) {
                 d["files"]["/etc/wsl.conf"] = "# systemd for snap\n[boot]\nsystemd=true\n";
             });
         },
         Job{Job::ReadWslConf{"dev"}},
         {"progress: Reading dev's wsl.conf ...",
          "wslconf: dev | # systemd for snap\n[boot]\nsystemd=true\n",
          "progress: Reading dev's wsl.conf: done"}},
        {"the comments of the edited text are written",
         nothing,
         Job{Job::WriteWslConf{"dev",
                               "# systemd for snap\n[boot]\n; off for now\nsystemd=false\n"}},
         {"progress: Writing dev's wsl.conf ...",
          "log: dev: /etc/wsl.conf written (the old one is at /etc/wsl.conf.bak)",
          "progress: Writing dev's wsl.conf: done"},
         [](Machine& m) {
             EXPECT_EQ(m.distro("dev")["files"]["/etc/wsl.conf"],
                       "# systemd for snap\n[boot]\n; off for now\nsystemd=false\n");
         }},
        {"a text the INI reader rejects writes nothing",
         nothing,
         Job{Job::WriteWslConf{"dev", "[boot]\r\nsystemd=true\rx=1\n"}},
         {"progress: Writing dev's wsl.conf ...",
          "failed: Writing dev's wsl.conf | dev: the text is not valid INI — line 2: a carriage "
          "return without a line feed after it — nothing was written"},
         [](Machine& m) {
             auto files = m.distro("dev")["files"];
             EXPECT_EQ(files["/etc/wsl.conf"], "[boot]\nsystemd=true\n");
             EXPECT_FALSE(files.contains("/etc/wsl.conf.bak"));
         }},
    });
}

TEST(ExecuteJob, NetworkJobs) {
    run_cases({
        {"forwards are listed as netsh shows them",
         nothing,
         Job{Job::ListForwards{}},
         {"progress: Reading port forwards ...",
          "forwards: 0.0.0.0:8080 -> 172.20.1.2:80, 127.0.0.1:8080 -> 172.20.1.3:8000",
          "progress: Reading port forwards: done"}},
        {"the networking mode in lower case",
         [](Machine& m) {
             test::write_file(m.wslconfig(), "[wsl2]\r\nnetworkingMode=Mirrored\r\n");
         },
         Job{Job::ReadNetworkingMode{}},
         {"progress: Reading .wslconfig ...", "networking: mirrored",
          "progress: Reading .wslconfig: done"}},
        {"the networking mode WSL reads under names in other letter cases",
         [](Machine& m) {
             test::write_file(m.wslconfig(), "[WSL2]\r\nNetworkingMode=mirrored\r\n"
                                             "[wsl2]\r\nnetworkingMode=nat\r\n");
         },
         Job{Job::ReadNetworkingMode{}},
         {"progress: Reading .wslconfig ...", "networking: mirrored",
          "progress: Reading .wslconfig: done"}},
        {"publishing adds the rule and saves it",
         nothing,
         Job{Job::PublishPort{"dev", "3000"}},
         {"progress: Publishing port 3000 ...",
          "log: forwarding 0.0.0.0:3000 -> 172.20.1.2:3000 (administrator permission required) ...",
          "log: forwarding 0.0.0.0:3000 -> 172.20.1.2:3000",
          "forwards: 0.0.0.0:8080 -> 172.20.1.2:80, 127.0.0.1:8080 -> 172.20.1.3:8000, "
          "0.0.0.0:3000 -> 172.20.1.2:3000",
          "progress: Publishing port 3000: done"},
         [](Machine& m) {
             EXPECT_EQ(m.saved_forwards(),
                       json::parse(R"({"3000": {"distro": "dev", "connect_port": 3000}})"));
         }},
        {"a port that is not a number adds and saves nothing",
         nothing,
         Job{Job::PublishPort{"dev", "80a"}},
         {"progress: Publishing port 80a ...",
          "failed: Publishing port 80a | 80a: not a port number"},
         [](Machine& m) {
             EXPECT_EQ(m.rules().size(), 2u);
             EXPECT_FALSE(fs::exists(m.settings_file()));
         }},
        {"removing names the rule by address and port; the saved forward of the port stays",
         [](Machine& m) {
             Settings settings;
             settings.forwards["8080"] = {"dev", 80};
             m.save(settings);
         },
         Job{Job::RemoveForward{"127.0.0.1", 8080}},
         {"progress: Removing the forward on 8080 ...",
          "log: removing the forward on port 8080 ...", "forwards: 0.0.0.0:8080 -> 172.20.1.2:80",
          "progress: Removing the forward on 8080: done"},
         [](Machine& m) {
             EXPECT_EQ(m.rules(), (Texts{"0.0.0.0:8080 -> 172.20.1.2:80"}));
             EXPECT_TRUE(m.saved_forwards().contains("8080"));
         }},
        {"removing the rule on every address forgets its saved forward",
         [](Machine& m) {
             Settings settings;
             settings.forwards["8080"] = {"dev", 80};
             settings.forwards["9000"] = {"web", 9000};
             m.save(settings);
         },
         Job{Job::RemoveForward{"0.0.0.0", 8080}},
         {"progress: Removing the forward on 8080 ...",
          "log: removing the forward on port 8080 ...",
          "forwards: 127.0.0.1:8080 -> 172.20.1.3:8000",
          "progress: Removing the forward on 8080: done"},
         [](Machine& m) {
             EXPECT_EQ(m.rules(), (Texts{"127.0.0.1:8080 -> 172.20.1.3:8000"}));
             EXPECT_EQ(m.saved_forwards(),
                       json::parse(R"({"9000": {"distro": "web", "connect_port": 9000}})"));
         }},
        {"a rule already gone counts as removed, and nothing is deleted",
         nothing,
         Job{Job::RemoveForward{"0.0.0.0", 9000}},
         {"progress: Removing the forward on 9000 ...",
          "log: removing the forward on port 9000 ...",
          "forwards: 0.0.0.0:8080 -> 172.20.1.2:80, 127.0.0.1:8080 -> 172.20.1.3:8000",
          "progress: Removing the forward on 9000: done"},
         [](Machine& m) {
             for (const auto& call : m.host.calls_of("netsh.exe"))
                 EXPECT_EQ(std::find(call.begin(), call.end(), "delete"), call.end());
         }},
        {"repair re-adds what it can and skips a stopped distribution",
         [](Machine& m) {
             Settings settings;
             settings.forwards["8080"] = {"web", 80};
             settings.forwards["10022"] = {"dev", 22};
             m.save(settings);
         },
         Job{Job::RepairForwards{}},
         {"progress: Repairing forwards ...",
          "log: forwarding 0.0.0.0:10022 -> 172.20.1.2:22 (administrator permission required) ...",
          "log: forwarding 0.0.0.0:10022 -> 172.20.1.2:22",
          "log: skipped 8080: web: not running — start it before publishing a port",
          "forwards: 0.0.0.0:8080 -> 172.20.1.2:80, 127.0.0.1:8080 -> 172.20.1.3:8000, "
          "0.0.0.0:10022 -> 172.20.1.2:22",
          "progress: Repairing forwards: done"},
         [](Machine& m) { EXPECT_EQ(m.saved_forwards().size(), 2u); }},
        {"repair of a settings file it cannot read fails and leaves the file as it was",
         [](Machine& m) { test::write_file(m.settings_file(), R"({"forwards": {"8080": )"); },
         Job{Job::RepairForwards{}},
         {"progress: Repairing forwards ...",
          "failed: Repairing forwards | {root}/appdata/karv/settings.json could not be read — not "
          "valid settings JSON"},
         [](Machine& m) {
             EXPECT_EQ(test::read_file(m.settings_file()), R"({"forwards": {"8080": )");
             EXPECT_TRUE(m.host.calls_of("netsh.exe").empty());
         }},
    });
}

// The firewall rule admits its port on every address: removing the rule of one address keeps
// it while the other address's rule still relays the port, whichever goes first.
TEST(ExecuteJob, TheFirewallRuleGoesWithTheLastRuleOfItsPort) {
    const std::pair<std::string, std::string> orders[] = {{"127.0.0.1", "0.0.0.0"},
                                                          {"0.0.0.0", "127.0.0.1"}};
    for (const auto& [first, second] : orders) {
        SCOPED_TRACE(first + " first");
        Machine machine;
        auto firewall_rules = [&] { return machine.state("netsh.json")["firewall"].size(); };
        ASSERT_EQ(firewall_rules(), 1u);
        EXPECT_EQ(run(Job{Job::RemoveForward{first, 8080}}).back(),
                  "progress: Removing the forward on 8080: done");
        EXPECT_EQ(machine.rules().size(), 1u);
        EXPECT_EQ(firewall_rules(), 1u);
        EXPECT_EQ(run(Job{Job::RemoveForward{second, 8080}}).back(),
                  "progress: Removing the forward on 8080: done");
        EXPECT_TRUE(machine.rules().empty());
        EXPECT_EQ(firewall_rules(), 0u);
    }
}

TEST(ExecuteJob, UsbTaskAndDiskJobs) {
    run_cases({
        {"usb devices",
         nothing,
         Job{Job::ListUsb{}},
         {"progress: Reading USB devices ...", "usb: 1-4, 2-1",
          "progress: Reading USB devices: done"}},
        {"without usbipd-win the list is absent, not a failure",
         [](Machine& m) { m.host.set_switch("usbipd-missing"); },
         Job{Job::ListUsb{}},
         {"progress: Reading USB devices ...", "usb: none", "progress: Reading USB devices: done"}},
        {"attaching without usbipd-win fails",
         [](Machine& m) { m.host.set_switch("usbipd-missing"); },
         Job{Job::AttachUsb{"1-4", "dev"}},
         {"progress: Attaching 1-4 ...",
          "failed: Attaching 1-4 | usbipd-win is not installed — run `winget install --exact "
          "dorssel.usbipd-win` from an administrator terminal"}},
        {"attach, then the list",
         nothing,
         Job{Job::AttachUsb{"1-4", "dev"}},
         {"progress: Attaching 1-4 ...", "log: 1-4: attaching ...",
          "log: 1-4: USB Serial Converter attached", "usb: 1-4 (attached), 2-1",
          "progress: Attaching 1-4: done"}},
        {"detach, then the list",
         nothing,
         Job{Job::DetachUsb{"1-4"}},
         {"progress: Detaching 1-4 ...", "log: 1-4: detached", "usb: 1-4, 2-1",
          "progress: Detaching 1-4: done"}},
        {"tasks",
         nothing,
         Job{Job::ListTasks{}},
         {"progress: Reading scheduled tasks ...",
          "tasks: ", "progress: Reading scheduled tasks: done"}},
        {"a task whose schedule cannot be read lists without one, beside the others",
         [](Machine& m) {
             run(Job{Job::ScheduleTask{"backup", "dev", "true", std::nullopt}});
             run(Job{Job::ScheduleTask{"nightly", "dev", "true", std::nullopt}});
             m.host.set_switch("fault-schtasks.exe",
                               "fail \\karv\\backup /XML\ngarbage \\karv\\nightly /XML");
         },
         Job{Job::ListTasks{}},
         {"progress: Reading scheduled tasks ...", "tasks: backup, nightly",
          "progress: Reading scheduled tasks: done"}},
        {"scheduling beside a task whose schedule cannot be read",
         [](Machine& m) {
             run(Job{Job::ScheduleTask{"backup", "dev", "true", std::nullopt}});
             m.host.set_switch("fault-schtasks.exe", "fail \\karv\\backup /XML");
         },
         Job{Job::ScheduleTask{"nightly", "dev", "true", "02:30"}},
         {"progress: Scheduling nightly ...", "log: nightly: scheduled (daily at 02:30)",
          "tasks: backup, nightly", "progress: Scheduling nightly: done"}},
        {"scheduling a daily task, then the list",
         nothing,
         Job{Job::ScheduleTask{"backup", "dev", "make backup", "02:30"}},
         {"progress: Scheduling backup ...", "log: backup: scheduled (daily at 02:30)",
          "tasks: backup", "progress: Scheduling backup: done"}},
        {"a bad task name",
         nothing,
         Job{Job::ScheduleTask{"a b", "dev", "true", std::nullopt}},
         {"progress: Scheduling a b ...",
          "failed: Scheduling a b | a b: a task name may only hold letters, digits, dot, dash, "
          "underscore"}},
        {"running a task",
         [](Machine&) {
             ASSERT_TRUE(run(Job{Job::ScheduleTask{"backup", "dev", "true", std::nullopt}}).size() >
                         1);
         },
         Job{Job::RunTask{"backup"}},
         {"progress: Running backup ...", "log: backup: started",
          "progress: Running backup: done"}},
        {"deleting a task, then the list",
         [](Machine&) {
             run(Job{Job::ScheduleTask{"backup", "dev", "true", std::nullopt}});
         },
         Job{Job::DeleteTask{"backup"}},
         {"progress: Deleting backup ...", "log: backup: deleted",
          "tasks: ", "progress: Deleting backup: done"}},
        {"disks without the boot disk",
         nothing,
         Job{Job::ListDisks{}},
         {"progress: Reading disks ...", "disks: \\\\.\\PHYSICALDRIVE1",
          "progress: Reading disks: done"}},
        {"mounting a partition of a disk",
         nothing,
         Job{Job::MountDisk{"\\\\.\\PHYSICALDRIVE1", 2}},
         {"progress: Mounting \\\\.\\PHYSICALDRIVE1 ...",
          "log: mounting \\\\.\\PHYSICALDRIVE1 (administrator permission required) ...",
          "mounted: /mnt/wsl/PHYSICALDRIVE1", "progress: Mounting \\\\.\\PHYSICALDRIVE1: done"},
         [](Machine& m) {
             auto text = test::read_file(m.host.state / "calls.log");
             EXPECT_NE(text.find(R"("--partition","2")"), std::string::npos) << text;
         }},
        {"mounting a disk image",
         [](Machine& m) { test::write_file(m.host.root / "data.vhdx", "vhdx"); },
         {},
         {"progress: Mounting {root}/data.vhdx ...", "mounted: /mnt/wsl/{root}/data.vhdx",
          "progress: Mounting {root}/data.vhdx: done"},
         {},
         [](Machine& m) { return Job{Job::MountImage{m.host.root / "data.vhdx"}}; }},
        {"unmounting every disk",
         nothing,
         Job{Job::UnmountAll{}},
         {"progress: Unmounting ...", "log: unmounted every mounted disk",
          "progress: Unmounting: done"}},
    });
}

// WSL, not karv, decides which values it reads: sizes it takes (16G, a bare byte count) and
// ones it ignores (8gb) alike are written as typed.
TEST(ExecuteJob, SavingWritesTheValuesAsTyped) {
    std::vector<Case> cases;
    for (std::string memory : {"16G", "8589934592", "8gb"})
        cases.push_back({"memory as typed",
                         [](Machine& m) { test::write_file(m.wslconfig(), "[wsl2]\r\n"); },
                         Job{Job::SaveSettings{{memory, "0", "nat", {}}}},
                         {"progress: Saving settings ...",
                          "log: {root}/profile/.wslconfig written — run `karv shutdown` for it "
                          "to take effect",
                          "progress: Saving settings: done"},
                         [memory](Machine& m) {
                             EXPECT_EQ(test::read_file(m.wslconfig()),
                                       "[wsl2]\r\nmemory=" + memory +
                                           "\r\nprocessors=0\r\nnetworkingMode=nat\r\n");
                         }});
    run_cases(cases);
}

TEST(ExecuteJob, SettingsJobs) {
    run_cases({
        {"the form reads .wslconfig and the proxy",
         [](Machine& m) {
             test::write_file(m.wslconfig(), "[wsl2]\r\nmemory=8GB\r\nprocessors=4\r\n");
             Settings settings;
             settings.proxy = {true, "proxy.local", "3128", "me", "secret", "localhost"};
             m.save(settings);
         },
         Job{Job::ReadSettings{}},
         {"progress: Reading settings ...",
          "settings: memory=8GB processors=4 mode=nat proxy=proxy.local:3128 on=true",
          "progress: Reading settings: done"}},
        {"a .wslconfig that cannot be parsed fails the read",
         [](Machine& m) { test::write_file(m.wslconfig(), "[wsl2\r\nmemory=8GB\r\n"); },
         Job{Job::ReadSettings{}},
         {"progress: Reading settings ...",
          "failed: Reading settings | {root}/profile/.wslconfig cannot be used — line 1: a section "
          "header that does not end with \"]\" (quiet)"}},
        {"saving trims memory, drops empty processors and always writes the mode",
         [](Machine& m) {
             test::write_file(m.wslconfig(), "[wsl2]\r\nprocessors=4\r\nswap=0\r\n");
         },
         Job{Job::SaveSettings{{" 8GB ",
                                "  ",
                                "mirrored",
                                {true, "proxy.local", "3128", "me", "secret", "localhost"}}}},
         {"progress: Saving settings ...",
          "log: {root}/profile/.wslconfig written — run `karv shutdown` for it to take effect",
          "progress: Saving settings: done"},
         [](Machine& m) {
             EXPECT_EQ(test::read_file(m.wslconfig()),
                       "[wsl2]\r\nswap=0\r\nmemory=8GB\r\nnetworkingMode=mirrored\r\n");
             // The password goes to the credential store, never into settings.json.
             auto file = test::read_file(m.settings_file());
             EXPECT_EQ(file.find("secret"), std::string::npos) << file;
             auto stored = platform::read_credential(platform::proxy_credential_target);
             ASSERT_TRUE(stored.ok() && stored.value());
             EXPECT_EQ(stored.value()->secret, "secret");
             EXPECT_EQ(load_settings().proxy.host, "proxy.local");
         }},
        {"saving keeps the comments and the byte-order mark of .wslconfig",
         [](Machine& m) {
             test::write_file(m.wslconfig(), "\xEF\xBB\xBF# shared by all\r\n[wsl2]\r\n"
                                             "; no swap on this box\r\nswap=0\r\nmemory=2GB\r\n"
                                             "# processors=8\r\n");
         },
         Job{Job::SaveSettings{{"8GB", "", "nat", {}}}},
         {"progress: Saving settings ...",
          "log: {root}/profile/.wslconfig written — run `karv shutdown` for it to take effect",
          "progress: Saving settings: done"},
         [](Machine& m) {
             EXPECT_EQ(test::read_file(m.wslconfig()),
                       "\xEF\xBB\xBF# shared by all\r\n[wsl2]\r\n; no swap on this box\r\n"
                       "swap=0\r\n# processors=8\r\nmemory=8GB\r\nnetworkingMode=nat\r\n");
         }},
        {"the form reads the values WSL reads under names in other letter cases",
         [](Machine& m) {
             test::write_file(m.wslconfig(), "[WSL2]\r\nMemory=4GB\r\nNetworkingMode=Mirrored\r\n"
                                             "[wsl2]\r\nmemory=2GB\r\nprocessors=2\r\n");
         },
         Job{Job::ReadSettings{}},
         {"progress: Reading settings ...",
          "settings: memory=4GB processors=2 mode=mirrored proxy=: on=false",
          "progress: Reading settings: done"}},
        {"saving replaces the values WSL reads, whatever their letter case",
         [](Machine& m) {
             test::write_file(m.wslconfig(), "[WSL2]\r\nMemory=4GB\r\nswap=0\r\n"
                                             "NetworkingMode=nat\r\n");
         },
         Job{Job::SaveSettings{{"8GB", "", "mirrored", {}}}},
         {"progress: Saving settings ...",
          "log: {root}/profile/.wslconfig written — run `karv shutdown` for it to take effect",
          "progress: Saving settings: done"},
         [](Machine& m) {
             EXPECT_EQ(test::read_file(m.wslconfig()),
                       "[WSL2]\r\nswap=0\r\nmemory=8GB\r\nnetworkingMode=mirrored\r\n");
         }},
        {"a password typed over one the page could not read: the page hears it is stored",
         [](Machine& m) {
             ASSERT_TRUE(platform::write_credential("karv/proxy", {"me", "old"}).ok());
             test::write_file(m.proxy_credential(), "{damaged");
         },
         Job{Job::SaveSettings{
             {"", "", "nat", {true, "proxy.local", "3128", "me", "new", "", true}}}},
         {"progress: Saving settings ...",
          "log: {root}/profile/.wslconfig written — run `karv shutdown` for it to take effect",
          "password stored", "progress: Saving settings: done"},
         [](Machine&) {
             EXPECT_EQ(platform::read_credential("karv/proxy").value()->secret, "new");
         }},
        {"a cleared password the store cannot read is kept, and the job says so",
         [](Machine& m) {
             ASSERT_TRUE(platform::write_credential("karv/proxy", {"me", "old"}).ok());
             test::write_file(m.proxy_credential(), "{damaged");
         },
         Job{Job::SaveSettings{{"", "", "nat", {true, "proxy.local", "3128", "me", "", ""}}}},
         {"progress: Saving settings ...",
          "log: {root}/profile/.wslconfig written — run `karv shutdown` for it to take effect",
          "log: the Password field is empty, but the stored password could not be read and was "
          "kept — the stored credential karv/proxy is damaged",
          "progress: Saving settings: done, but the stored password could not be read and was "
          "kept"},
         [](Machine& m) {
             EXPECT_EQ(test::read_file(m.proxy_credential()), "{damaged");
             EXPECT_EQ(load_settings().proxy.host, "proxy.local");
         }},
        {"a .wslconfig in UTF-16 is refused by its encoding and left alone",
         [](Machine& m) {
             test::write_file(m.wslconfig(), std::string("\xFE\xFF\0[\0w\0s\0l\0\x32\0]", 14));
         },
         Job{Job::SaveSettings{{"4GB", "", "nat", {true, "proxy.local", "3128", "", "", ""}}}},
         {"progress: Saving settings ...",
          "failed: Saving settings | {root}/profile/.wslconfig cannot be used — it is saved as "
          "UTF-16 BE, not UTF-8; save it as UTF-8"},
         [](Machine& m) {
             EXPECT_EQ(test::read_file(m.wslconfig()),
                       std::string("\xFE\xFF\0[\0w\0s\0l\0\x32\0]", 14));
             EXPECT_FALSE(fs::exists(m.settings_file()));
         }},
        {"a .wslconfig that cannot be parsed is left alone and the proxy is not saved",
         [](Machine& m) { test::write_file(m.wslconfig(), "[wsl2\r\nmemory=8GB\r\n"); },
         Job{Job::SaveSettings{{"4GB", "", "nat", {true, "proxy.local", "3128", "", "", ""}}}},
         {"progress: Saving settings ...",
          "failed: Saving settings | {root}/profile/.wslconfig cannot be used — line 1: a section "
          "header that does not end with \"]\""},
         [](Machine& m) {
             EXPECT_EQ(test::read_file(m.wslconfig()), "[wsl2\r\nmemory=8GB\r\n");
             EXPECT_FALSE(fs::exists(m.settings_file()));
         }},
    });
}

} // namespace
} // namespace karv::gui
