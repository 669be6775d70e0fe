#pragma once
// The Machines page's table: its columns and one row per machine.

#include "core/info/details.hpp"
#include "gui/toolkit/element.hpp"
#include "gui/ui/blocks.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace karv::gui {

class Karv;

// The header's titles and the cells' widths, in column order.
const std::vector<Column>& machine_columns();

// "{}% of {}" for a running machine's root file system; empty when nothing is known.
std::string used_inside_text(const std::optional<DiskUsage>& usage);

// The row "machine-{name}"; a click selects the machine.
Element machine_row(const DistroDetails& machine, bool selected, const std::weak_ptr<Karv>& handle);

} // namespace karv::gui
