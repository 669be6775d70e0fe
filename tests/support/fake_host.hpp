#pragma once
// A simulated Windows host for one test: a fresh temporary folder holding the fakes' state,
// the user's profile, APPDATA, the temporary folder and the stand-in host store, with the
// simulated tools first on PATH. Everything it changes in the environment is restored.

#include "core/process/runner.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karv::test {

class FakeHost {
  public:
    // The folder's name starts with `prefix` (UTF-8): a name beyond ASCII puts the profile, the
    // data folder and the temporary folder under it.
    explicit FakeHost(std::string_view prefix = "karv-test-");
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    std::filesystem::path root;    // the temporary folder of this host
    std::filesystem::path state;   // KARV_FAKE_STATE: the fakes' own state and calls.log
    std::filesystem::path profile; // USERPROFILE
    std::filesystem::path appdata; // APPDATA (the data folder is appdata/karv)
    std::filesystem::path temp;    // TMP, TEMP, TMPDIR
    std::filesystem::path host;    // XDG_STATE_HOME (the stand-in registry and credentials)

    std::filesystem::path data_dir() const { return appdata / "karv"; }

    // Sets or clears an environment variable for the rest of this host's life.
    void set_env(const std::string& name, const std::optional<std::string>& value);
    // Takes wt.exe off PATH (its folder is left out).
    void without_wt();

    // Every call the fakes logged, in order: tool name first, then its arguments.
    std::vector<std::vector<std::string>> calls() const;
    std::vector<std::vector<std::string>> calls_of(const std::string& tool) const;
    // The free-text lines the fakes logged (for example a batch's command output).
    std::vector<std::string> logged_text() const;

    // Turns a behaviour switch of the fakes on, with an optional value.
    void set_switch(const std::string& name, const std::string& value = "") const;
    void clear_switch(const std::string& name) const;

    // Runs the karv executable with the arguments, captured.
    RunOutput run_karv(const std::vector<std::string>& args) const;
    // Runs one of the simulated tools directly (for setting up state).
    RunOutput run_tool(const std::string& tool, const std::vector<std::string>& args) const;
    // Registers a distribution as `wsl --import` does; its folder is in the data folder (so the
    // program counts it as created by itself) when `managed`, else elsewhere. Returns the folder.
    std::filesystem::path import_distribution(const std::string& name, bool managed) const;
    // Marks a registered distribution running, as starting it would.
    void set_running(const std::string& name) const;

  private:
    std::map<std::string, std::optional<std::string>> saved_env_;
    void apply_path(bool with_wt);
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
// `program` (a UTF-8 path) run with `args` from `folder` as the current folder, which is put
// back afterwards. A failure to start fails the test and gives an empty output.
RunOutput run_from(const std::filesystem::path& folder, const std::string& program,
                   const std::vector<std::string>& args);

} // namespace karv::test
