// The simulated powershell.exe: `-NoProfile -NonInteractive -Command <script>` with the four
// scripts the system runs: the boot-disk and disk queries of Win32_DiskPartition and
// Win32_DiskDrive, the probe for Optimize-VHD, and Optimize-VHD itself, whose single-quoted
// path ends at any of the quotes PowerShell reads as single ones.
//
// The machine's disks come from disks.json in the state folder:
//   {"boot": 0, "disks": [{"DeviceID": ..., "Model": ..., "Size": ..., "Index": ...,
//                          "InterfaceType": ...}, ...]}
// ("boot" null or missing: no boot partition found). Without the file the machine has one
// disk, the boot disk. The disks are printed as ConvertTo-Json prints them: an array, one bare
// object for a single disk, nothing for none; a key missing from an entry prints as null.
// Switches:
//   powershell-boot-output, powershell-disks-output: print this text instead
//   powershell-hangs     every query and the probe hang (for time limits)
//   hyper-v              the Optimize-VHD cmdlet exists
//   optimize-vhd         per-call answers "ok" or "fail" (see sequence.hpp); default ok
//   compacted-size       the disk's size in bytes after a successful compaction

#include "core/text/path_text.hpp"
#include "fakehost/sequence.hpp"
#include "fakehost/state.hpp"
#include "fakehost/tool.hpp"

#include <chrono>
#include <filesystem>
#include <thread>

namespace fake {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBootScript = "Get-CimInstance Win32_DiskPartition | Where-Object "
                                    "BootPartition | Select-Object -First 1 -ExpandProperty "
                                    "DiskIndex";
constexpr const char* kDiskScript = "Get-CimInstance Win32_DiskDrive | Select-Object DeviceID, "
                                    "Model, Size, Index, InterfaceType | ConvertTo-Json";
constexpr const char* kProbeScript = "Get-Command Optimize-VHD -ErrorAction SilentlyContinue";
constexpr std::string_view kOptimizeStart = "Optimize-VHD -Path '";
constexpr std::string_view kOptimizeEnd = "' -Mode Full";

nlohmann::json machine() {
    return load_json("disks.json", {{"boot", 0},
                                    {"disks",
                                     {{{"DeviceID", "\\\\.\\PHYSICALDRIVE0"},
                                       {"Model", "Samsung SSD 980 PRO 1TB"},
                                       {"Size", 1000202273280ULL},
                                       {"Index", 0},
                                       {"InterfaceType", "SCSI"}}}}});
}

void hang_when_asked() {
    if (switch_on("powershell-hangs"))
        std::this_thread::sleep_for(std::chrono::seconds(60));
}

// One disk object as Windows PowerShell 5.1's ConvertTo-Json writes it.
std::string disk_json(const nlohmann::json& disk, const std::string& indent) {
    static const char* keys[] = {"DeviceID", "Model", "Size", "Index", "InterfaceType"};
    std::string text = indent + "{\r\n";
    for (std::size_t i = 0; i < 5; ++i) {
        auto it = disk.find(keys[i]);
        std::string value = it == disk.end() ? "null" : it->dump();
        text += indent + "    \"" + keys[i] + "\":  " + value + (i < 4 ? ",\r\n" : "\r\n");
    }
    return text + indent + "}";
}

int boot_query() {
    hang_when_asked();
    if (auto text = switch_value("powershell-boot-output")) {
        write_out(*text);
        return 0;
    }
    auto boot = machine().value("boot", nlohmann::json());
    if (!boot.is_null())
        write_out(boot.dump() + "\r\n");
    return 0;
}

int disk_query() {
    hang_when_asked();
    if (auto text = switch_value("powershell-disks-output")) {
        write_out(*text);
        return 0;
    }
    auto disks = machine().value("disks", nlohmann::json::array());
    if (disks.empty())
        return 0;
    if (disks.size() == 1) {
        write_out(disk_json(disks[0], "") + "\r\n");
        return 0;
    }
    std::string text = "[\r\n";
    for (std::size_t i = 0; i < disks.size(); ++i)
        text += disk_json(disks[i], "    ") + (i + 1 < disks.size() ? ",\r\n" : "\r\n");
    write_out(text + "]\r\n");
    return 0;
}

int probe() {
    hang_when_asked();
    if (!switch_on("hyper-v"))
        return 1;
    write_out("\r\nCommandType     Name                                               Version    "
              "Source\r\n"
              "-----------     ----                                               -------    "
              "------\r\n"
              "Cmdlet          Optimize-VHD                                       2.0.0.0    "
              "Hyper-V\r\n\r\n\r\n");
    return 0;
}

int script_error(const std::string& text) {
    write_err(text);
    return 1;
}

// The length of the single quote at the start of `rest`, as PowerShell reads one: ' or one of
// U+2018 to U+201B in UTF-8; 0 for anything else.
std::size_t single_quote_at(std::string_view rest) {
    if (!rest.empty() && rest.front() == '\'')
        return 1;
    if (rest.size() >= 3 && rest.substr(0, 2) == "\xE2\x80" &&
        static_cast<unsigned char>(rest[2]) >= 0x98 && static_cast<unsigned char>(rest[2]) <= 0x9B)
        return 3;
    return 0;
}

int optimize_vhd(std::string_view script) {
    std::string_view quoted = script.substr(
        kOptimizeStart.size(), script.size() - kOptimizeStart.size() - kOptimizeEnd.size());
    std::string path;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (std::size_t quote = single_quote_at(quoted.substr(i))) {
            // Two quotes in a row stand for the first; a lone one ends the string.
            if (std::size_t second = single_quote_at(quoted.substr(i + quote))) {
                path += quoted.substr(i, quote);
                i += quote + second - 1;
                continue;
            }
            return script_error("At line:1 char:" + std::to_string(kOptimizeStart.size() + i + 1) +
                                "\r\n+ " + std::string(script) +
                                "\r\nUnexpected token in expression or statement.\r\n"
                                "    + CategoryInfo          : ParserError: (:) [], "
                                "ParentContainsErrorRecordException\r\n");
        }
        path += quoted[i];
    }
    if (!switch_on("hyper-v"))
        return script_error("Optimize-VHD : The term 'Optimize-VHD' is not recognized as the name "
                            "of a cmdlet, function, script file, or operable program.\r\n");
    if (!running_elevated())
        return script_error("Optimize-VHD : You do not have the required permission to complete "
                            "this task. Contact the administrator of the authorization policy for "
                            "the computer 'KARV-HOST'.\r\n");
    std::error_code ec;
    if (!fs::is_regular_file(karv::path_from_utf8(path), ec))
        return script_error("Optimize-VHD : Failed to compact the virtual disk.\r\n"
                            "The system cannot find the file specified. (0x80070002).\r\n");
    if (next_answer("optimize-vhd", "ok") != "ok")
        return script_error("Optimize-VHD : Failed to compact the virtual disk.\r\n"
                            "The process cannot access the file because it is being used by "
                            "another process. (0x80070020).\r\n");
    if (auto size = switch_value("compacted-size"))
        fs::resize_file(karv::path_from_utf8(path), std::stoull(*size), ec);
    return 0;
}

int run(const ToolArgs& args) {
    if (args.size() != 4 || args[0] != "-NoProfile" || args[1] != "-NonInteractive" ||
        args[2] != "-Command")
        return unexpected("powershell.exe", args);
    std::string_view script = args[3];
    if (script == kBootScript)
        return boot_query();
    if (script == kDiskScript)
        return disk_query();
    if (script == kProbeScript)
        return probe();
    if (script.size() >= kOptimizeStart.size() + kOptimizeEnd.size() &&
        script.substr(0, kOptimizeStart.size()) == kOptimizeStart &&
        script.substr(script.size() - kOptimizeEnd.size()) == kOptimizeEnd)
        return optimize_vhd(script);
    return unexpected("powershell.exe", args);
}

FAKE_TOOL("powershell.exe", run);

} // namespace
} // namespace fake
