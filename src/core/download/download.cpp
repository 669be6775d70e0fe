// Fetching the image into the download cache. The body streams through one 128 KiB buffer into
// "<name>.part", is hashed on the way and gets the cached name only when it is complete and its
// SHA-256 matches the server's SHA256SUMS, so a file under the cached name is always whole.

#include "core/download/download.hpp"

#include "core/download/progress_bar.hpp"
#include "core/download/transfer_rules.hpp"
#include "core/download/tuning.hpp"
#include "core/lifecycle/file_io.hpp"
#include "core/platform/hash.hpp"
#include "core/platform/http.hpp"
#include "core/platform/replace_file.hpp"
#include "core/text/path_text.hpp"
#include "core/wsl/wsl.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

namespace karv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t buffer_size = 131072;

// A file stream reports only that it failed, so the cause is taken from errno, or from the
// fallback when errno is still 0. Callers set errno to 0 just before the stream operation;
// otherwise a value left by an earlier call would be reported.
Error errno_io_error(const fs::path& path, int fallback) {
    int code = errno ? errno : fallback;
    return io_error_on(path, std::error_code(code, std::generic_category()));
}

platform::HttpOptions http_options(const DownloadTuning& tuning) {
    return {tuning.connect_timeout, tuning.stall_timeout};
}

// The checksum the server's folder lists for the file of the URL.
Result<std::string> expected_sha256(std::string_view url, const DownloadTuning& tuning) {
    auto sums = platform::http_get_text(sums_url(url), http_options(tuning));
    if (!sums)
        return Error::process("SHA256SUMS: " + sums.error().text());
    auto name = url_file_name(url);
    auto digest = listed_sha256(*sums, name);
    if (!digest)
        return Error::process("SHA256SUMS lists no checksum for " + name);
    return *digest;
}

// Removes the partial file of a rejected body; a failed removal leaves it to the next attempt,
// which truncates it.
void discard(const fs::path& partial) {
    std::error_code ec;
    fs::remove(partial, ec);
}

} // namespace

Result<fs::path> cached_download(std::string_view file_name, std::string_view url) {
    return cached_download(file_name, url, DownloadTuning{});
}

Status download_file(std::string_view url, const fs::path& destination) {
    return download_file(url, destination, DownloadTuning{});
}

Result<fs::path> cached_download(std::string_view file_name, std::string_view url,
                                 const DownloadTuning& tuning) {
    auto cache = data_subdir({"cache"});
    if (!cache)
        return std::move(cache).error();
    fs::path path = *cache / path_from_utf8(file_name);
    std::error_code ec;
    // A file already in the cache is returned without contacting the server or hashing it again,
    // so a newer image is fetched only once this file is gone.
    if (fs::is_regular_file(path, ec))
        return path;
    KARV_TRY(download_file(url, path, tuning));
    return path;
}

Status download_file(std::string_view url, const fs::path& destination,
                     const DownloadTuning& tuning) {
    const std::string message = progress_message(destination);
    const fs::path partial = partial_path(destination);
    // Failures of the transfer and the checksum carry the file's name through this helper; local
    // file errors go through io_error_on with the path instead.
    auto failed = [&](std::string_view reason) {
        return Error::process(fmt::format("{}: download failed — {}", message, reason));
    };

    // Fetching the checksum first means that a missing list or entry ends the attempt before the
    // body is requested or the disk is touched.
    auto expected = expected_sha256(url, tuning);
    if (!expected)
        return failed(expected.error().text());

    auto stream = platform::HttpStream::open(url, http_options(tuning));
    if (!stream)
        return failed(stream.error().text());

    // Without a usable length the bar becomes a spinner and the length check after the loop is
    // skipped, which leaves completeness to the checksum alone.
    auto total = usable_content_length(stream->header("content-length"));
    ProgressBar bar(message, total);

    std::error_code ec;
    fs::create_directories(partial.parent_path(), ec);
    // The bar may already have drawn its line, so each return from here on must first end it with
    // abandon or finish_and_clear.
    if (ec) {
        bar.abandon();
        return io_error_on(partial.parent_path(), ec);
    }
    errno = 0;
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    if (!file) {
        bar.abandon();
        return errno_io_error(partial, EACCES);
    }

    platform::Hasher hasher(platform::HashAlgorithm::Sha256);
    std::vector<std::byte> buffer(buffer_size);
    std::uint64_t received = 0;
    for (;;) {
        auto n = stream->read(buffer);
        if (!n) {
            // A broken or stalled body: what arrived is not the image.
            file.close();
            // The file is closed before this because Windows normally refuses to delete a file
            // that a stream still holds open, and discard ignores that failure.
            discard(partial);
            bar.abandon();
            return failed(n.error().text());
        }
        if (*n == 0)
            break;
        errno = 0;
        file.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(*n));
        if (!file) {
            bar.abandon();
            return errno_io_error(partial, EIO);
        }
        // Hashing the same bytes just written saves reading the file back afterwards; only the
        // first *n bytes of the buffer belong to this read.
        hasher.update(std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()), *n));
        received += *n;
        bar.advance(*n);
    }
    errno = 0;
    // Closing flushes what the stream still buffers, so a full disk may show up only here. It must
    // succeed before the partial file can take the final name.
    file.close();
    if (!file) {
        bar.abandon();
        return errno_io_error(partial, EIO);
    }

    // With 1000 bytes announced and 600 received, this gives a clearer reason than a checksum
    // mismatch would. A body longer than announced is not stopped here and goes on to the digest
    // comparison.
    if (total && received < *total) {
        discard(partial);
        bar.abandon();
        return failed(fmt::format("the body ended after {} of {} bytes", received, *total));
    }
    auto digest = hasher.finish();
    if (!digest) {
        discard(partial);
        bar.abandon();
        return failed(digest.error().text());
    }
    auto actual = platform::to_hex(*digest);
    // This compares exact text: listed_sha256 gives lower-case digits, so to_hex has to give lower
    // case too.
    if (actual != *expected) {
        discard(partial);
        bar.abandon();
        return failed(fmt::format("SHA-256 checksum mismatch (SHA256SUMS lists {}, the download "
                                  "is {})",
                                  *expected, actual));
    }

    bar.finish_and_clear();
    // The partial file lies in the destination's own folder, so the replacement stays within one
    // folder. Its error, if any, becomes the result.
    return platform::replace_file(partial, destination);
}

} // namespace karv
