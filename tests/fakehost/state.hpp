#pragma once
// The simulated host's state: a folder named by KARV_FAKE_STATE, with a log of every call,
// JSON state files and behaviour switches for failure cases.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fake {

std::filesystem::path state_dir();

// Appends one JSON array line ["tool", "arg", ...] to calls.log.
void log_call(std::string_view tool, const std::vector<std::string>& args);
// Appends free text to calls.log, as cmd.exe does for the output of a batch line.
void log_text(std::string_view text);

// The bytes of a file; none when it cannot be opened.
std::optional<std::string> read_file(const std::filesystem::path& path);

nlohmann::json load_json(std::string_view name, nlohmann::json fallback = nlohmann::json::object());
void save_json(std::string_view name, const nlohmann::json& value);

// A switch is a file switches/<name>; its content is its value.
std::optional<std::string> switch_value(std::string_view name);
inline bool switch_on(std::string_view name) {
    return switch_value(name).has_value();
}

// Output as the real tools write it.
void write_out(std::string_view bytes);
void write_err(std::string_view bytes);
std::string utf16le(std::string_view utf8);

// True when started by the consent stand-in as elevated.
bool running_elevated();

} // namespace fake
