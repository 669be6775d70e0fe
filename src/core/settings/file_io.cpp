/*
 * Reads whole files, replaces them through a temporary file and a rename, and moves unusable ones
 * aside. An update takes the lock, reads, then writes; the read and the write do not lock by
 * themselves, so the caller must hold the lock across both. Before a stream is opened errno is
 * cleared, so that an older error is not reported as the cause of a failure.
 */
#include "core/settings/file_io.hpp"

#include "core/report.hpp"
#include "core/text/path_text.hpp"

#include <cerrno>
#include <fmt/format.h>
#include <fstream>
#include <random>
#include <sstream>

namespace karv {
namespace fs = std::filesystem;

namespace {

std::string random_suffix() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    try {
        std::random_device rd;
        std::mt19937 gen(rd());
        // sizeof counts the closing NUL too: 36 characters give 37, and the last valid index is
        // 35. Both bounds of the distribution are inclusive.
        std::uniform_int_distribution<int> pick(0, sizeof letters - 2);
        for (int i = 0; i < 8; ++i)
            out += letters[pick(gen)];
    } catch (const std::exception&) {
        // std::random_device may throw when it has no source. The fixed text lets the write go on
        // and replaces any letters already collected.
        out = "karvtemp";
    }
    return out;
}

// The C library's last error, which the file streams leave behind.
std::error_code last_errno(std::errc fallback) {
    // A code of 0 would read as success in the message, so the fallback stands in for it.
    int code = errno;
    return code != 0 ? std::error_code(code, std::generic_category())
                     : std::make_error_code(fallback);
}

} // namespace

Error filesystem_error(const std::error_code& ec, std::string_view context) {
    std::string text = fmt::format("{} (os error {})", ec.message(), ec.value());
    if (!context.empty())
        text = fmt::format("{}: {}", context, text);
    return Error::io(std::move(text));
}

FileText read_whole_file(const fs::path& path) {
    auto unreadable = [](const std::error_code& ec) {
        return FileText{FileText::State::Unreadable, {}, filesystem_error(ec).text()};
    };
    std::error_code ec;
    auto status = fs::status(path, ec);
    // Tested before ec, which can be set for a missing file as well. Missing is an answer of its
    // own, not a read error.
    if (status.type() == fs::file_type::not_found)
        return {FileText::State::Missing, {}, {}};
    if (ec)
        return unreadable(ec);
    // On some platforms a directory opens as a stream and fails only when read, so it is refused
    // here with a clear reason.
    if (fs::is_directory(status))
        return unreadable(std::make_error_code(std::errc::is_a_directory));
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return unreadable(last_errno(std::errc::permission_denied));
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // Only the input stream is tested: an empty file sets the fail bit of buffer, yet it counts as
    // Read with no bytes.
    if (in.bad())
        return unreadable(last_errno(std::errc::io_error));
    return {FileText::State::Read, std::move(buffer).str(), {}};
}

namespace {

// Appends to the full name, so settings.json gives settings.json.lock and keeps its extension.
fs::path lock_file_of(const fs::path& path) {
    fs::path lock = path;
    lock += ".lock";
    return lock;
}

} // namespace

Result<platform::FileLock> lock_for_update(const fs::path& path) {
    return platform::FileLock::acquire(lock_file_of(path));
}

Result<std::optional<platform::FileLock>> lock_for_update_within(const fs::path& path,
                                                                 std::chrono::milliseconds wait) {
    return platform::FileLock::try_acquire(lock_file_of(path), wait);
}

Status write_file_atomically(const fs::path& given, std::string_view bytes) {
    // A file that is a link (to a dotfiles folder, say) keeps being one: the link's target is
    // what gets replaced.
    std::error_code link_ec;
    fs::path path = given;
    if (fs::is_symlink(fs::symlink_status(given, link_ec))) {
        // Follows a chain of links to its end, so the temporary file is made beside the real file.
        // The rename then stays within one folder and does not cross file systems, where it would
        // fail.
        auto target = fs::canonical(given, link_ec);
        if (!link_ec)
            path = target;
    }
    fs::path temp = path;
    temp += path_from_utf8(".tmp-" + random_suffix());
    errno = 0;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return filesystem_error(last_errno(std::errc::permission_denied), path_text(temp));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Brings a write error out while it can still be returned; the destructor would swallow
        // it.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(temp, ignored);
            return filesystem_error(last_errno(std::errc::io_error), path_text(temp));
        }
    }
    // The block above has closed the stream by now, which matters on Windows, where a file still
    // held open may refuse the rename.
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        // A separate code, so a failed clean-up does not hide the error of the rename.
        std::error_code ignored;
        fs::remove(temp, ignored);
        return filesystem_error(ec, path_text(path));
    }
    return success();
}

Status set_aside_invalid(const fs::path& path) {
    fs::path target = path;
    target += ".invalid";
    std::error_code ec;
    // Looks for a free name, since a rename could overwrite an older file: x.invalid, then
    // x.invalid.2, x.invalid.3. symlink_status makes a link with a missing target count as taken
    // too.
    for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n) {
        target = path;
        target += path_from_utf8(fmt::format(".invalid.{}", n));
    }
    fs::rename(path, target, ec);
    if (ec)
        return filesystem_error(ec, path_text(path));
    report_line(
        fmt::format("{} could not be read — set aside as {}", path_text(path), path_text(target)));
    return success();
}

} // namespace karv
