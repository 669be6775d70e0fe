// The simulated diskpart.exe: `diskpart /s <script>` with the compaction script of five lines
// (select vdisk file="<disk>", attach vdisk readonly, compact vdisk, detach vdisk, exit), each
// ended by CR LF. It needs administrator rights. Switches:
//   diskpart             per-call answers "ok" or "fail" (see sequence.hpp); default ok
//   compacted-size       the disk's size in bytes after a successful compaction

#include "core/text/path_text.hpp"
#include "fakehost/sequence.hpp"
#include "fakehost/state.hpp"
#include "fakehost/tool.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fake {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBanner = "\r\nMicrosoft DiskPart version 10.0.22621.1\r\n\r\n"
                                "Copyright (C) Microsoft Corporation.\r\n"
                                "On computer: KARV-HOST\r\n\r\n";

std::optional<std::string> disk_of(const std::string& script) {
    const std::string head = "select vdisk file=\"";
    const std::string tail = "\"\r\nattach vdisk readonly\r\ncompact vdisk\r\ndetach vdisk\r\n"
                             "exit\r\n";
    if (script.size() < head.size() + tail.size() || script.rfind(head, 0) != 0 ||
        script.compare(script.size() - tail.size(), tail.size(), tail) != 0)
        return std::nullopt;
    auto path = script.substr(head.size(), script.size() - head.size() - tail.size());
    if (path.find_first_of("\"\r\n") != std::string::npos)
        return std::nullopt;
    return path;
}

int vds_error(const std::string& done, const std::string& text) {
    write_out(std::string(kBanner) + done + "\r\nVirtual Disk Service error:\r\n" + text +
              "\r\n\r\n");
    return 2;
}

int run(const ToolArgs& args) {
    if (args.size() != 2 || (args[0] != "/s" && args[0] != "/S"))
        return unexpected("diskpart.exe", args);
    if (!running_elevated()) {
        write_out(std::string(kBanner) + "DiskPart has encountered an error: Access is denied.\r\n"
                                         "See the System Event Log for more information.\r\n");
        return 5;
    }
    std::ifstream in(karv::path_from_utf8(args[1]), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto disk_text = disk_of(buffer.str());
    if (!disk_text)
        return unexpected("diskpart.exe", {args[0], args[1], buffer.str()});
    auto disk = karv::path_from_utf8(*disk_text);
    std::error_code ec;
    if (!fs::is_regular_file(disk, ec))
        return vds_error("", "The system cannot find the file specified.");
    const std::string selected = "DiskPart successfully selected the virtual disk file.\r\n";
    if (next_answer("diskpart", "ok") != "ok")
        return vds_error(selected, "The process cannot access the file because it is being used by "
                                   "another process.");
    if (auto size = switch_value("compacted-size"))
        fs::resize_file(disk, std::stoull(*size), ec);
    write_out(std::string(kBanner) + selected +
              "\r\n  100 percent completed\r\n\r\n"
              "DiskPart successfully attached the virtual disk file.\r\n"
              "\r\n  100 percent completed\r\n\r\n"
              "DiskPart successfully compacted the virtual disk file.\r\n\r\n"
              "DiskPart successfully detached the virtual disk file.\r\n\r\n"
              "Leaving DiskPart...\r\n");
    return 0;
}

FAKE_TOOL("diskpart.exe", run);

} // namespace
} // namespace fake
