/*
 * Keeps everything the simulated tools share in files under one folder, so that separate processes
 * see the same state. Logging, JSON state and switches all find their files through state_dir,
 * which ends the process when no folder is configured. Reads treat an absent file as a normal
 * case, and writes of JSON replace the whole file.
 */
#include "fakehost/state.hpp"

#include "core/platform/environment.hpp"
#include "core/text/path_text.hpp"
#include "core/text/unicode.hpp"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace fake {

std::filesystem::path state_dir() {
    auto dir = karv::platform::get_env("KARV_FAKE_STATE");
    if (!dir || dir->empty()) {
        std::fprintf(stderr, "fake host: KARV_FAKE_STATE is not set\n");
        std::exit(97);
    }
    auto path = karv::path_from_utf8(*dir);
    std::filesystem::create_directories(path);
    return path;
}

static void append_log(std::string_view line) {
    std::ofstream out(state_dir() / "calls.log", std::ios::binary | std::ios::app);
    out << line;
}

void log_call(std::string_view tool, const std::vector<std::string>& args) {
    nlohmann::json line = nlohmann::json::array();
    line.push_back(std::string(tool));
    for (const auto& a : args)
        line.push_back(a);
    // The replace handler turns invalid UTF-8 in an argument into U+FFFD; the default one would
    // throw.
    append_log(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

void log_text(std::string_view text) {
    nlohmann::json line = {{"text", std::string(text)}};
    append_log(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

nlohmann::json load_json(std::string_view name, nlohmann::json fallback) {
    auto text = read_file(state_dir() / karv::path_from_utf8(name));
    if (!text)
        return fallback;
    // Parsing without exceptions: a damaged file yields the fallback, just as an absent one does.
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    return parsed.is_discarded() ? fallback : parsed;
}

void save_json(std::string_view name, const nlohmann::json& value) {
    auto path = state_dir() / karv::path_from_utf8(name);
    // A name of its own per writer: two tools may save the same file at once.
    auto tmp = path;
    tmp += karv::path_from_utf8(".tmp-" + std::to_string(std::random_device{}()));
    {
        // The inner block closes the stream, and so flushes it, before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << value.dump(2);
    }
    // Readers find either the old content or the new, not a half-written file.
    std::filesystem::rename(tmp, path);
}

std::optional<std::string> switch_value(std::string_view name) {
    return read_file(state_dir() / "switches" / karv::path_from_utf8(name));
}

void write_out(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

void write_err(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

std::string utf16le(std::string_view utf8) {
    std::string out;
    // WTF-8, so a test can hand a lone surrogate to a tool that writes UTF-16.
    for (char16_t unit : karv::unicode::utf16_from_utf8(utf8, true)) {
        // Low byte first: U+20AC becomes AC 20.
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

bool running_elevated() {
    auto v = karv::platform::get_env("KARV_HOST_ELEVATED");
    return v && *v == "1";
}

} // namespace fake
