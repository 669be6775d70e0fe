#pragma once
// Whole-file reads and crash-safe writes for the files the program keeps for the user
// (settings.json, .wslconfig).

#include "core/error.hpp"
#include "core/platform/file_lock.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace karv {

struct FileText {
    enum class State { Missing, Unreadable, Read };
    State state = State::Missing;
    std::string bytes;
    std::string reason; // why an Unreadable file could not be read
};

FileText read_whole_file(const std::filesystem::path& path);

// Writes the bytes to a temporary file beside `path` and renames it into place, so a crash
// leaves either the old file or the new one, never half of one.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Moves a file that cannot be used out of the way as "<name>.invalid" (or "<name>.invalid.N"
// when older ones are there, which stay) and reports where it went.
Status set_aside_invalid(const std::filesystem::path& path);

// The lock of one read-modify-write of `path`: the lock file "<name>.lock" beside it. Every
// program that changes the file holds it from reading to writing, so no change is lost. Only for
// files in the program's data folder: the lock file stays, and the user's folders get none.
Result<platform::FileLock> lock_for_update(const std::filesystem::path& path);
// The same lock, given up on when it is not free within `wait` (none then).
Result<std::optional<platform::FileLock>> lock_for_update_within(const std::filesystem::path& path,
                                                                 std::chrono::milliseconds wait);

Error filesystem_error(const std::error_code& ec, std::string_view context = {});

} // namespace karv
