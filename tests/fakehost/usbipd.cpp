// The simulated usbipd.exe of usbipd-win: --version, state (JSON), list (the table), bind,
// attach and detach, with the devices kept in usbipd.json of the state folder.
//
// State: {"devices": [{"busid", "vid_pid", "description", "guid" (null: not shared),
//          "client" (null: not attached), "state" (optional: the list's state text, such as
//          "Allowed", "Shared (forced)" or "Incompatible hub")}]}
// Switches: usbipd-missing (behaves as a machine without usbipd-win: the program is not there),
//           usbipd-state-fails (`state` exits with an error, as usbipd 2.x and 3.x do).

#include "fakehost/state.hpp"
#include "fakehost/tool.hpp"
#include "fakehost/wsl.hpp"

#include <algorithm>

namespace fake {
namespace {

using nlohmann::json;

// The array is added when the file has none, so callers can index "devices" without a check. The
// addition stays in memory until one of them saves the state.
json load() {
    json state = load_json("usbipd.json");
    if (!state.contains("devices"))
        state["devices"] = json::array();
    return state;
}

// The pointer leads into the caller's state, so an edit through it is what save_json later writes.
// It holds only while that state lives and its array does not grow. Of two entries with the same
// bus id, the first is found.
json* find(json& state, const std::string& bus_id) {
    for (auto& d : state["devices"])
        if (d.value("busid", "") == bus_id)
            return &d;
    return nullptr;
}

// A key that is absent, null, empty or not a string counts as not set, so the null that detach
// writes reads the same as a device never attached.
bool is_set(const json& device, const char* key) {
    return device.contains(key) && device[key].is_string() &&
           !device[key].get<std::string>().empty();
}

// The unsigned char parameter matters: std::toupper has undefined behaviour for a negative char
// value.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

int no_device(const std::string& bus_id) {
    write_err("usbipd: error: There is no device with busid '" + bus_id + "'.\r\n");
    return 1;
}

// usbipd 4 writes no HardwareId; the vendor and product stand in InstanceId.
int state_json() {
    if (switch_on("usbipd-state-fails")) {
        write_err("usbipd: error: Unrecognized command or argument 'state'.\r\n");
        return 1;
    }
    json devices = json::array();
    json state = load();
    for (const auto& d : state["devices"]) {
        // The text is cut at fixed places: "0bda:8153" gives "0bda" from 0 and "8153" from 5, and
        // so VID_0BDA&PID_8153. It needs at least five characters, since substr throws when it
        // starts past the end.
        std::string vid_pid = d.value("vid_pid", "0000:0000");
        // A missing or empty bus id is reported as null, not as an empty string.
        json bus_id = d.value("busid", "").empty() ? json(nullptr) : json(d.value("busid", ""));
        devices.push_back({{"BusId", bus_id},
                           {"ClientIPAddress", d.contains("client") ? d["client"] : json(nullptr)},
                           {"Description", d.value("description", "")},
                           {"InstanceId", "USB\\VID_" + upper(vid_pid.substr(0, 4)) + "&PID_" +
                                              upper(vid_pid.substr(5, 4)) + "\\5&2C0B5A3C&0&4"},
                           {"IsForced", false},
                           {"PersistedGuid", d.contains("guid") ? d["guid"] : json(nullptr)},
                           {"StubInstanceId", nullptr}});
    }
    std::string text = json{{"Devices", devices}}.dump(2);
    std::string crlf;
    // dump breaks lines with a bare LF, so a CR goes before each one. Line breaks inside a
    // description are not touched, as dump escapes them.
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    write_out(crlf + "\r\n");
    return 0;
}

// Text that fills or exceeds the width comes back uncut and with no space after it: "1-4" in 7
// columns gets four spaces, an eight-character text none.
std::string pad(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

int list_table() {
    std::string out =
        "Connected:\r\n" + pad("BUSID", 7) + pad("VID:PID", 11) + pad("DEVICE", 62) + "STATE\r\n";
    json devices = load();
    for (const auto& d : devices["devices"]) {
        // A state text stored with the device wins over the derived one. Otherwise the client is
        // asked about before the guid, because an attached device normally has both and would show
        // as "Shared".
        std::string state = d.value("state", "");
        if (state.empty())
            state = is_set(d, "client") ? "Attached" : is_set(d, "guid") ? "Shared" : "Not shared";
        out += pad(d.value("busid", ""), 7) + pad(d.value("vid_pid", ""), 11) +
               pad(d.value("description", ""), 62) + state + "\r\n";
    }
    // The second table has headings only; the devices of the state are all listed under
    // "Connected".
    out += "\r\nPersisted:\r\nGUID                                  DEVICE\r\n\r\n";
    write_out(out);
    return 0;
}

// Elevation is checked before the device is looked up, so a call without it gets the access error
// even for an unknown bus id.
int bind(const std::string& bus_id) {
    if (!running_elevated()) {
        write_err("usbipd: error: Access denied; this operation requires administrator "
                  "privileges.\r\n");
        return 1;
    }
    json state = load();
    json* d = find(state, bus_id);
    if (!d)
        return no_device(bus_id);
    // A device already shared keeps its guid, and binding it again still succeeds. The last group
    // of a new guid is the bus id filled up with zeros to 12 characters: "1-4" gives
    // "0000000001-4". The min keeps the unsigned subtraction from wrapping for a longer id, which
    // then goes in whole.
    if (!is_set(*d, "guid"))
        (*d)["guid"] = "a1b2c3d4-0000-4000-8000-" +
                       std::string(12 - std::min<size_t>(12, bus_id.size()), '0') + bus_id;
    save_json("usbipd.json", state);
    return 0;
}

// Needs no elevation, unlike bind, but needs the guid that bind leaves. Each refusal returns
// before the save, so the file keeps its old content.
int attach(const std::string& bus_id, const std::string& distribution) {
    json state = load();
    json* d = find(state, bus_id);
    if (!d)
        return no_device(bus_id);
    if (!is_set(*d, "guid")) {
        write_err("usbipd: error: Device is not shared; run 'usbipd bind --busid " + bus_id +
                  "' as administrator first.\r\n");
        return 1;
    }
    // Without a distribution name, no check is made that one is running.
    if (!distribution.empty()) {
        // The list must stay in a variable, because find_distro returns a pointer into it.
        auto distros = wsl::load_distros();
        auto* distro = wsl::find_distro(distros, distribution);
        if (!distro || distro->state != "Running") {
            write_err("usbipd: error: The selected WSL distribution is not running; keep a "
                      "command prompt to the distribution open to leave it running.\r\n");
            return 1;
        }
    }
    (*d)["client"] = "172.20.0.1";
    save_json("usbipd.json", state);
    // These notes go to the error stream although the attach succeeded, so a caller has to judge
    // by the exit code. "Ubuntu" is only wording for a call that named no distribution.
    write_err("usbipd: info: Using WSL distribution '" +
              (distribution.empty() ? std::string("Ubuntu") : distribution) +
              "' to attach; the device will be available in all WSL 2 distributions.\r\n"
              "usbipd: info: Using IP address 172.20.0.1 to reach the host.\r\n");
    return 0;
}

// Only the client is cleared. The guid stays, so the device can be attached again without another
// bind, and detaching one that is not attached succeeds too.
int detach(const std::string& bus_id) {
    json state = load();
    json* d = find(state, bus_id);
    if (!d)
        return no_device(bus_id);
    (*d)["client"] = nullptr;
    save_json("usbipd.json", state);
    return 0;
}

int run(const ToolArgs& a) {
    // Comes before every argument form, so that even --version fails as it would without the
    // program.
    if (switch_on("usbipd-missing")) {
        // What cmd prints for a program that is not there; the program then counts as missing.
        write_err("'usbipd' is not recognized as an internal or external command,\r\noperable "
                  "program or batch file.\r\n");
        return 9009;
    }
    // The whole argument list is compared, so "--version" with anything after it falls through to
    // unexpected.
    if (a == ToolArgs{"--version"}) {
        write_out("4.3.0+55.Branch.master.Sha.7e5ff4b8b6ff2d5e52b4d6f7bd7b6a0b0e1f0c55\r\n");
        return 0;
    }
    if (a == ToolArgs{"state"})
        return state_json();
    if (a == ToolArgs{"list"})
        return list_table();
    if (a.size() == 3 && a[0] == "bind" && a[1] == "--busid")
        return bind(a[2]);
    if (a.size() == 3 && a[0] == "detach" && a[1] == "--busid")
        return detach(a[2]);
    if (a.size() == 4 && a[0] == "attach" && a[1] == "--wsl" && a[2] == "--busid")
        return attach(a[3], "");
    // rfind from position 0 tests the prefix only. "--distribution=" has 15 characters, so
    // "--distribution=Debian" passes "Debian" on, and an empty name acts like the form without the
    // option.
    if (a.size() == 5 && a[0] == "attach" && a[1] == "--wsl" &&
        a[2].rfind("--distribution=", 0) == 0 && a[3] == "--busid")
        return attach(a[4], a[2].substr(15));
    return unexpected("usbipd.exe", a);
}

FAKE_TOOL("usbipd.exe", run);

} // namespace
} // namespace fake
