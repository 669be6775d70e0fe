#pragma once
// What the dialogs say, apart from how they are drawn: the details list, the lines of a message,
// the partition a Mount dialog reads, and the title of each kind.

#include "core/info/details.hpp"
#include "gui/worker/modal_state.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karv::gui {

struct DetailRow {
    std::string label;
    std::string value;

    bool operator==(const DetailRow&) const = default;
};

// The eleven rows of a machine's details, always all of them and in a fixed order.
std::vector<DetailRow> detail_rows(const DistroDetails& details);

// One line per piece between line feeds, the empty ones included.
std::vector<std::string> message_lines(std::string_view text);

// An unsigned 32-bit decimal ("+" allowed in front); anything else means the whole disk.
std::optional<std::uint32_t> parse_partition(std::string_view input);

std::string dialog_title(const ModalState& dialog);

// The text of a prompt's input: white space (as Unicode defines it) removed at both ends.
std::string prompt_input(std::string_view typed);

} // namespace karv::gui
