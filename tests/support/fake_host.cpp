/*
 * Builds a disposable host for a test and reads back what the simulated tools recorded in it. The
 * constructor creates a folder tree and points environment variables at it; programs started later
 * inherit those variables, and the query methods parse the files left under the state folder.
 * Environment changes made here go through FakeHost::set_env, which remembers what the destructor
 * must put back. The environment belongs to the whole process, so hosts alive at the same time see
 * each other's changes.
 */
#include "support/fake_host.hpp"

#include "core/platform/environment.hpp"
#include "core/text/path_text.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

namespace karv::test {
namespace fs = std::filesystem;

namespace {

fs::path fresh_root(std::string_view prefix) {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    for (;;) {
        // create_directory returns false for a name that is already taken, so creating the folder
        // is also what claims it: two test processes drawing the same number cannot end up sharing
        // a root.
        auto dir = fs::temp_directory_path() /
                   path_from_utf8(std::string(prefix) + std::to_string(gen() % 1000000000));
        std::error_code ec;
        if (fs::create_directory(dir, ec))
            return dir;
    }
}

#ifdef _WIN32
constexpr char kPathSep = ';';
#else
constexpr char kPathSep = ':';
#endif

} // namespace

// A file that cannot be opened reads as an empty string, so the log readers return empty lists
// while no calls.log exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

RunOutput run_from(const fs::path& folder, const std::string& program,
                   const std::vector<std::string>& args) {
    auto started_in = fs::current_path();
    // The current folder is process-wide, so it is changed only around the launch and put back
    // before the result is checked.
    fs::current_path(folder);
    Args argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    auto out = run_captured(argv);
    fs::current_path(started_in);
    EXPECT_TRUE(out.ok()) << out.error().text();
    return out.ok() ? std::move(out).value() : RunOutput{};
}

void write_file(const fs::path& path, std::string_view bytes) {
    // Missing parents are created here, which lets set_switch write into state/switches although
    // the constructor does not make that folder.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

FakeHost::FakeHost(std::string_view prefix) {
    // This has to come before TMP, TEMP and TMPDIR are redirected, because temp_directory_path
    // reads them.
    root = fresh_root(prefix);
    state = root / "state";
    profile = root / "profile";
    appdata = root / "appdata";
    temp = root / "tmp";
    host = root / "host";
    for (const auto& dir : {state, profile, appdata, temp, host})
        fs::create_directories(dir);
    set_env("KARV_FAKE_STATE", path_text(state));
    set_env("USERPROFILE", path_text(profile));
    set_env("APPDATA", path_text(appdata));
    set_env("TMP", path_text(temp));
    set_env("TEMP", path_text(temp));
    set_env("TMPDIR", path_text(temp));
    set_env("XDG_STATE_HOME", path_text(host));
    // Cleared so that a value from the developer's own shell does not reach the programs under
    // test.
    set_env("WSL_UTF8", std::nullopt);
    apply_path(true);
}

// A variable that was absent at first is unset again rather than set to an empty text. The folder
// tree is deleted only if the current test has not failed, and the error code keeps a file that
// cannot be deleted from throwing out of the destructor.
FakeHost::~FakeHost() {
    for (const auto& [name, value] : saved_env_) {
        if (value)
            platform::set_env(name, *value);
        else
            platform::unset_env(name);
    }
    std::error_code ec;
    if (!::testing::Test::HasFailure())
        fs::remove_all(root, ec);
}

void FakeHost::set_env(const std::string& name, const std::optional<std::string>& value) {
    // Only the first change of a name records its value; a later one would record a value set by
    // this host and restore that instead.
    if (!saved_env_.count(name))
        saved_env_[name] = platform::get_env(name);
    if (value)
        platform::set_env(name, *value);
    else
        platform::unset_env(name);
}

// Rebuilds PATH from its original value, so repeated calls replace the fakes' folders instead of
// stacking them. With an original of "/usr/bin", the constructor gives
// "fakebin:fakebin_wt:/usr/bin" and without_wt then gives "fakebin:/usr/bin".
void FakeHost::apply_path(bool with_wt) {
    // On the first call nothing is saved yet, so the live PATH is still the original one.
    auto original = saved_env_.count("PATH") ? saved_env_["PATH"] : platform::get_env("PATH");
    std::string path = KARV_FAKEBIN_DIR;
    if (with_wt)
        path += std::string(1, kPathSep) + KARV_FAKEBIN_WT_DIR;
    // Appending an empty PATH would leave a trailing separator, which POSIX systems read as the
    // current folder.
    if (original && !original->empty())
        path += std::string(1, kPathSep) + *original;
    set_env("PATH", path);
}

void FakeHost::without_wt() {
    apply_path(false);
}

std::vector<std::vector<std::string>> FakeHost::calls() const {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(read_file(state / "calls.log"));
    std::string line;
    while (std::getline(in, line)) {
        // With exceptions off, a malformed line becomes a discarded value that is not an array and
        // is skipped. The log mixes arrays (calls) with objects (free text), and logged_text picks
        // out the latter.
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_array())
            out.push_back(j.get<std::vector<std::string>>());
    }
    return out;
}

std::vector<std::vector<std::string>> FakeHost::calls_of(const std::string& tool) const {
    std::vector<std::vector<std::string>> out;
    for (auto& call : calls())
        if (!call.empty() && call.front() == tool)
            out.push_back(call);
    return out;
}

std::vector<std::string> FakeHost::logged_text() const {
    std::vector<std::string> out;
    std::istringstream in(read_file(state / "calls.log"));
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("text"))
            out.push_back(j["text"].get<std::string>());
    }
    return out;
}

void FakeHost::set_switch(const std::string& name, const std::string& value) const {
    write_file(state / "switches" / path_from_utf8(name), value);
}

void FakeHost::clear_switch(const std::string& name) const {
    // The error code makes clearing a switch that was never set harmless.
    std::error_code ec;
    fs::remove(state / "switches" / path_from_utf8(name), ec);
}

// Only a failed launch fails the test here; a nonzero exit code is left for the caller to check.
RunOutput FakeHost::run_karv(const std::vector<std::string>& args) const {
    Args argv{KARV_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    auto result = run_captured(argv);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().text());
    return result.ok() ? std::move(result).value() : RunOutput{};
}

RunOutput FakeHost::run_tool(const std::string& tool, const std::vector<std::string>& args) const {
    Args argv{KARV_FAKEHOST_EXE, tool};
    argv.insert(argv.end(), args.begin(), args.end());
    auto result = run_captured(argv);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().text());
    return result.ok() ? std::move(result).value() : RunOutput{};
}

std::filesystem::path FakeHost::import_distribution(const std::string& name, bool managed) const {
    auto tar = root / "rootfs.tar";
    write_file(tar, "tar");
    auto folder =
        managed ? data_dir() / path_from_utf8(name) : root / "elsewhere" / path_from_utf8(name);
    auto out = run_tool("wsl.exe",
                        {"--import", name, path_text(folder), path_text(tar), "--version", "2"});
    EXPECT_EQ(out.exit_code, 0) << out.stderr_text;
    return folder;
}

void FakeHost::set_running(const std::string& name) const {
    // Parsing throws when distros.json is absent or empty, so a distribution must be registered
    // first. A name that is not found leaves the entries as they were.
    auto distros = nlohmann::json::parse(read_file(state / "distros.json"));
    for (auto& d : distros)
        if (d["name"] == name)
            d["state"] = "Running";
    write_file(state / "distros.json", distros.dump());
}

} // namespace karv::test
