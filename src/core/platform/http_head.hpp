#pragma once
// The parts of reading an HTTP response that both transfer backends share: the header list and
// the wording of a stalled transfer.

#include "core/error.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace karv::platform {

// Response headers in arrival order; names in lower case, names and values trimmed.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Keeps a "Name: value" line; a line without a colon is passed over.
void add_header_line(HttpHeaders& headers, std::string_view line);

// The value of the first header called `name`, compared without letter case.
std::optional<std::string> find_header(const HttpHeaders& headers, std::string_view name);

// "no data received for 30 seconds" (or "for 250 ms").
Error stall_error(std::chrono::milliseconds wait);

} // namespace karv::platform
