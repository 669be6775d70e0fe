#include "gui/modal/modal_text.hpp"

#include "core/info/human_size.hpp"
#include "core/scheduler/unicode_text.hpp"
#include "core/text/ascii.hpp"
#include "gui/worker/job.hpp"

#include <fmt/format.h>

#include <limits>

namespace karv::gui {

namespace {

template <class... Fs> struct Arms : Fs... { using Fs::operator()...; };
template <class... Fs> Arms(Fs...) -> Arms<Fs...>;

const char* yes_no(bool value) {
    return value ? "yes" : "no";
}

// 100 × used / size, rounded up and capped at 100; 0 for a size of 0. Exact for every size.
std::uint64_t used_percent(const DiskUsage& usage) {
    if (usage.size == 0)
        return 0;
    using Wide = unsigned __int128;
    // The product is formed in 128 bits because a 64-bit one could wrap for very large values.
    Wide scaled = static_cast<Wide>(usage.used) * 100;
    // Adding size - 1 before dividing rounds up, so a little use never shows as 0%: 1 of 200 gives
    // (100 + 199) / 200 = 1. With 201 of 200 the result is 101, which the next line caps at 100.
    Wide percent = (scaled + usage.size - 1) / usage.size;
    return percent > 100 ? 100 : static_cast<std::uint64_t>(percent);
}

} // namespace

std::vector<DetailRow> detail_rows(const DistroDetails& d) {
    std::string disk_size = human_size(d.disk_size);
    if (!d.sparse)
        disk_size += "  (not sparse: it only ever grows)";
    // The dash stays when the usage is not known.
    std::string used = "-";
    if (d.usage)
        used = fmt::format("{} of {} ({}%)", human_size(d.usage->used), human_size(d.usage->size),
                           used_percent(*d.usage));
    return {
        {"Name", d.is_default ? d.name + " (default)" : d.name},
        {"State", d.running ? "Running" : "Stopped"},
        {"WSL version", std::to_string(d.version)},
        {"Managed by karv", yes_no(d.managed)},
        {"From the Store", yes_no(d.from_store)},
        {"Release", d.release.value_or("(only a running machine can say)")},
        {"Address", d.ipv4.value_or("-")},
        {"Disk", d.disk ? path_label(*d.disk) : "-"},
        {"Disk size", disk_size},
        {"Used inside", used},
        {"Default user id", std::to_string(d.default_uid)},
    };
}

// The result is never empty: an empty text gives one empty line, and "a" followed by a line feed
// gives "a" and an empty line.
std::vector<std::string> message_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        // Steps past the line feed; after a final one, start equals the text's length, which
        // substr still accepts.
        start = end + 1;
    }
}

std::optional<std::uint32_t> parse_partition(std::string_view input) {
    // The limit keeps the value within 32 bits, so the cast below cannot cut it.
    auto value = text::parse_decimal(input, std::numeric_limits<std::uint32_t>::max());
    if (!value)
        return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::string dialog_title(const ModalState& dialog) {
    using M = ModalState;
    // All arms must return the same type for std::visit, so those giving a literal name
    // std::string as theirs.
    return std::visit(
        Arms{
            [](const M::NewMachine&) -> std::string { return "New machine"; },
            [](const M::Clone&) -> std::string { return "Clone machine"; },
            [](const M::Restore&) -> std::string { return "Restore"; },
            [](const M::PublishPort&) -> std::string { return "Publish a port"; },
            [](const M::Mount&) -> std::string { return "Mount"; },
            [](const M::TaskName&) -> std::string { return "Schedule a command"; },
            [](const M::TaskCommand&) -> std::string { return "Schedule a command"; },
            [](const M::TaskTime&) -> std::string { return "Schedule a command"; },
            [](const M::WslConf& m) { return fmt::format("/etc/wsl.conf in {}", m.distro); },
            [](const M::Details& m) { return m.details.name; },
            [](const M::Confirm&) -> std::string { return "karv"; },
            [](const M::Notice& m) { return m.title; },
        },
        dialog.value);
}

std::string prompt_input(std::string_view typed) {
    // Input of blanks alone becomes empty, which is what outcome_of tests for.
    return text::trim_white_space(typed);
}

} // namespace karv::gui
