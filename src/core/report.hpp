#pragma once
// Per-thread report sink: every core operation announces its steps here.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace karv {

using ReportSink = std::function<void(std::string_view text, std::string_view end)>;

void report(std::string text, std::string_view end);
void report_line(std::string_view text);
std::optional<ReportSink> set_report_sink(std::optional<ReportSink> sink);
void print_report(std::string_view text, std::string_view end);

} // namespace karv
