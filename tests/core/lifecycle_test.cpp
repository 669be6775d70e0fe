/*
 * Runs creating, starting, deleting and connecting against a simulated host that records its tool
 * calls, with a loopback HTTP server delivering the image. The fixture publishes an image with a
 * matching checksum and collects the reports, and switches on the host make a chosen step fail. A
 * test then compares the returned status with what is left behind: registry record, files, reports
 * and recorded calls. Counts of calls and requests show how far an operation got before it
 * stopped. Distributions come from create_distribution, or from a direct import when the program
 * must not count as their creator.
 */
#include "core/crypto/sha512_crypt.hpp"
#include "core/download/tuning.hpp"
#include "core/lifecycle/lifecycle.hpp"
#include "core/lifecycle/seed.hpp"
#include "core/platform/credentials.hpp"
#include "core/platform/hash.hpp"
#include "core/platform/registry.hpp"
#include "core/registry/registry.hpp"
#include "core/report.hpp"
#include "support/fake_host.hpp"
#include "support/http_server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <utility>

namespace karv {
namespace {

namespace fs = std::filesystem;

using Calls = std::vector<std::vector<std::string>>;
using Reports = std::vector<std::pair<std::string, std::string>>;

// Used both to serve the image and to count its downloads. Its last part is also the name in the
// checksum list and in the cache.
constexpr const char* image_route =
    "/wsl/releases/noble/current/ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz";
constexpr const char* no_wsl = "wsl.exe not found — is WSL installed?";

// A simulated host with the cloud-image server on loopback and the reports of this thread
// collected.
class LifecycleTest : public ::testing::Test {
  protected:
    // The order of these members matters: image_server needs the address of a server that already
    // runs, and as members are destroyed in reverse, the redirection ends before the server does.
    test::FakeHost host;
    test::HttpServer server;
    ScopedImageServer image_server{server.url()};
    // Pairs of text and line end. An empty end means the line stays open for the next report, as
    // with "dev: starting ..." followed by " done.".
    Reports reports;

    void SetUp() override {
        const std::string image = "a small stand-in root file system";
        // The checksum is computed from the served text, so the image can be changed here without
        // the download being refused.
        platform::Hasher hasher(platform::HashAlgorithm::Sha256);
        hasher.update(image);
        auto digest = hasher.finish();
        ASSERT_TRUE(digest.ok());
        server.serve(image_route, {.body = image});
        server.serve(
            "/wsl/releases/noble/current/SHA256SUMS",
            {.body = platform::to_hex(*digest) + " *ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz\n"});
        // Copies both views into strings, because the reports are compared long after the call
        // that passed them has returned.
        set_report_sink([this](std::string_view text, std::string_view end) {
            reports.emplace_back(std::string(text), std::string(end));
        });
    }
    // The sink holds a pointer to this fixture, so it has to be taken out before the fixture is
    // destroyed. GoogleTest runs this step even after a failed assertion.
    void TearDown() override { set_report_sink(std::nullopt); }

    fs::path cached_image() const {
        return host.data_dir() / "cache" / "ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz";
    }
    fs::path seed_file(const std::string& name) const {
        return host.profile / ".cloud-init" / (name + ".user-data");
    }
    int image_requests() const { return server.requests(image_route); }

    // Registers a distribution that the program did not create (its folder elsewhere).
    void import_foreign(const std::string& name) {
        // Calls the simulated wsl.exe directly, so neither a seed nor a folder under the data
        // folder comes into being. The call is recorded like the program's own and counts in
        // wsl_calls("--import").
        auto tar = host.root / "foreign.tar";
        test::write_file(tar, "tar");
        auto out =
            host.run_tool("wsl.exe", {"--import", name, (host.root / "foreign" / name).string(),
                                      tar.string(), "--version", "2"});
        // A failure here leaves this helper alone; the calling test goes on and fails at its next
        // check.
        ASSERT_EQ(out.exit_code, 0) << out.stderr_text;
    }
    std::uint32_t default_uid(const std::string& name) const {
        auto record = find_distro_record(name);
        // Has to be an EXPECT, since an ASSERT cannot return from a function with a result.
        // Without a record the caller gets 0xffffffff, which equals none of the ids the tests
        // compare with.
        EXPECT_TRUE(record.ok());
        return record.ok() ? record->default_uid : 0xffffffff;
    }
    void set_default_uid(const std::string& name, std::uint32_t uid) const {
        ASSERT_TRUE(write_default_uid(name, uid).ok());
    }
    void set_state(const std::string& name, const std::string& state) const {
        auto distros = nlohmann::json::parse(test::read_file(host.state / "distros.json"));
        for (auto& d : distros)
            if (d["name"] == name)
                d["state"] = state;
        test::write_file(host.state / "distros.json", distros.dump());
    }
    // The wsl.exe calls whose argument list starts with `first`.
    Calls wsl_calls(const std::string& first) const {
        // Element 0 of a recorded call is the program and element 1 its first argument, so calls
        // without arguments are passed over. The results keep the program name and the recorded
        // order, which lets tests compare whole sequences.
        Calls out;
        for (auto& call : host.calls_of("wsl.exe"))
            if (call.size() > 1 && call[1] == first)
                out.push_back(call);
        return out;
    }
    void without_wsl() { host.set_env("PATH", (host.root / "no-tools").string()); }
};

// Compares the full message, not a part of it. The ASSERT guards the access to error(), which has
// a meaning only for a failed status.
void expect_error(const Status& status, const std::string& text) {
    ASSERT_FALSE(status.ok()) << "expected: " << text;
    EXPECT_EQ(status.error().text(), text);
}

// ---- create ----------------------------------------------------------------------------------

TEST_F(LifecycleTest, CreateDownloadsOnceWritesTheSeedAndImports) {
    ASSERT_TRUE(create_distribution("dev").ok());
    EXPECT_EQ(reports, (Reports{{"dev: importing WSL distribution ...", "\n"}}));
    EXPECT_EQ(image_requests(), 1);
    // No password is stored on this host, so the seed must equal the one rendered without a hash.
    EXPECT_EQ(test::read_file(seed_file("dev")), render_user_data("dev", std::nullopt));
    EXPECT_EQ(wsl_calls("--import"),
              (Calls{{"wsl.exe", "--import", "dev", (host.data_dir() / "dev").string(),
                      cached_image().string(), "--version", "2"}}));
    EXPECT_TRUE(fs::is_regular_file(host.data_dir() / "dev" / "ext4.vhdx"));
    auto record = find_distro_record("dev");
    ASSERT_TRUE(record.ok()) << record.error().text();
    EXPECT_EQ(record->base_path, host.data_dir() / "dev");
    EXPECT_TRUE(wsl_calls("--distribution").empty()) << "a new distribution is not started";

    // The cached image serves every later creation.
    ASSERT_TRUE(create_distribution("web").ok());
    EXPECT_EQ(image_requests(), 1);
    EXPECT_EQ(wsl_calls("--import").size(), 2u);

    // An existing name fails before anything is downloaded or written.
    fs::remove(cached_image());
    // With image and seed gone, a creation that got past the name check would have to fetch or
    // write them again, and the checks below would notice.
    fs::remove(seed_file("dev"));
    expect_error(create_distribution("dev"), "dev: already registered");
    EXPECT_EQ(image_requests(), 1);
    EXPECT_FALSE(fs::exists(seed_file("dev")));
    EXPECT_EQ(wsl_calls("--import").size(), 2u);
}

TEST_F(LifecycleTest, CreateWithAStoredPasswordPutsOnlyItsHashIntoTheSeed) {
    ASSERT_TRUE(
        platform::write_credential(platform::default_user_credential_target, {"box", "s3cret pass"})
            .ok());
    ASSERT_TRUE(create_distribution("dev").ok());
    auto seed = test::read_file(seed_file("dev"));
    EXPECT_EQ(seed.find("s3cret"), std::string::npos);
    const std::string key = "    hashed_passwd: ";
    auto at = seed.find(key);
    ASSERT_NE(at, std::string::npos) << seed;
    auto end = seed.find('\n', at);
    // Takes the rest of the line after the key. With the key of 19 characters found at 100 and the
    // line end at 225, that is 106 characters from 119 on.
    auto hash = seed.substr(at + key.size(), end - at - key.size());
    // The hash is read from the seed and rendered again, which checks the rest of the file without
    // knowing the hash in advance.
    EXPECT_EQ(seed, render_user_data("dev", hash));
    // A crypt hash carries its own salt, so hashing the password with the stored hash as setting
    // must give the same string. This proves that the seed holds the hash of this very password.
    auto check = sha512_crypt("s3cret pass", hash);
    ASSERT_TRUE(check.ok());
    EXPECT_EQ(*check, hash);

    // cloud-init takes the seed on the first start: the user exists, the start succeeds.
    ASSERT_TRUE(start_distribution("dev").ok());
    EXPECT_EQ(default_uid("dev"), 1000u);
}

TEST_F(LifecycleTest, CreateRefusesAnInvalidNameBeforeRunningAnything) {
    // The three names fail for different reasons: a blank, the name of the download cache's folder
    // inside the data folder, and a path that leads out of it. Connecting with creation has to
    // apply the same check.
    expect_error(create_distribution("my box"), "my box: invalid distribution name");
    expect_error(connect_distribution("cache", true), "cache: invalid distribution name");
    expect_error(create_distribution("../evil"), "../evil: invalid distribution name");
    EXPECT_TRUE(host.calls().empty());
    EXPECT_EQ(server.total_requests(), 0);
    EXPECT_FALSE(fs::exists(host.profile / ".cloud-init"));
}

TEST_F(LifecycleTest, CreateWithoutWslFailsBeforeDownloading) {
    without_wsl();
    expect_error(create_distribution("dev"), no_wsl);
    // Counts requests to every route, so fetching just the checksum list would fail this too.
    EXPECT_EQ(server.total_requests(), 0);
    EXPECT_FALSE(fs::exists(seed_file("dev")));
}

TEST_F(LifecycleTest, CreateFailuresRemoveTheSeedAndKeepTheImage) {
    host.set_switch("import-fails");
    expect_error(create_distribution("dev"), "dev: wsl --import failed");
    // A seed left behind would configure a later distribution of the same name.
    EXPECT_FALSE(fs::exists(seed_file("dev")));
    // After a failed import the folder and the image stay; the seed is what has to go.
    EXPECT_TRUE(fs::is_directory(host.data_dir() / "dev"));
    EXPECT_TRUE(fs::exists(cached_image()));
    EXPECT_FALSE(find_distro_record("dev").ok());

    // A failed download is returned unchanged, before the seed is written.
    fs::remove(cached_image());
    // Replaces the image route with a 404, which matters only because the cached copy was removed
    // just before. The message begins with the file and not with "web:", and only this beginning
    // is compared, as the rest depends on the download.
    server.serve(image_route, {.status = 404, .body = "not here"});
    auto status = create_distribution("web");
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(status.error().text().starts_with(
        "ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz: download failed — "))
        << status.error().text();
    EXPECT_FALSE(fs::exists(seed_file("web")));
    EXPECT_EQ(wsl_calls("--import").size(), 1u);
}

// A machine an older move put into the data folder under another name: creating that name
// would import over its disk.
TEST_F(LifecycleTest, CreateRefusesAFolderThatHoldsADiskBeforeDownloading) {
    // The folder bears the name newbox but is registered as dev, so a look at the registered names
    // alone would find newbox free.
    auto folder = host.data_dir() / "newbox";
    auto tar = host.root / "moved.tar";
    test::write_file(tar, "tar");
    ASSERT_EQ(host.run_tool("wsl.exe",
                            {"--import", "dev", folder.string(), tar.string(), "--version", "2"})
                  .exit_code,
              0);
    // Keeps the content for the comparison at the end; that the file still exists would not show
    // that it was left alone.
    auto disk = test::read_file(folder / "ext4.vhdx");
    expect_error(create_distribution("newbox"),
                 "newbox: " + folder.string() +
                     " already holds an ext4.vhdx — choose another name");
    EXPECT_EQ(server.total_requests(), 0);
    EXPECT_FALSE(fs::exists(seed_file("newbox")));
    EXPECT_EQ(wsl_calls("--import").size(), 1u) << "dev's own import only";
    EXPECT_EQ(test::read_file(folder / "ext4.vhdx"), disk);
    EXPECT_FALSE(find_distro_record("newbox").ok());
}

// ---- start -----------------------------------------------------------------------------------

TEST_F(LifecycleTest, StartBootsAsRootSetsTheDefaultUserAndChecksTheSeed) {
    ASSERT_TRUE(create_distribution("dev").ok());
    reports.clear();
    ASSERT_TRUE(start_distribution("dev").ok());
    EXPECT_EQ(reports, (Reports{{"dev: starting ...", ""}, {" done.", "\n"}}));
    EXPECT_EQ(default_uid("dev"), 1000u);
    // The order is part of the check: the first call boots the machine, the second waits until
    // cloud-init has finished, and only then can the third ask whether uid 1000 has the expected
    // name. Root is named in each call because the user may not exist before the seed is applied.
    EXPECT_EQ(wsl_calls("--distribution"),
              (Calls{{"wsl.exe", "--distribution", "dev", "--user", "root", "--exec", "dbus-launch",
                      "true"},
                     {"wsl.exe", "--distribution", "dev", "--user", "root", "--exec", "cloud-init",
                      "status", "--wait"},
                     {"wsl.exe", "--distribution", "dev", "--user", "root", "--exec", "id", "-un",
                      "1000"}}));

    // Already running: one report, nothing written to the registry.
    set_default_uid("dev", 0);
    reports.clear();
    ASSERT_TRUE(start_distribution("dev").ok());
    EXPECT_EQ(reports, (Reports{{"dev: already running", "\n"}}));
    EXPECT_EQ(default_uid("dev"), 0u);
    EXPECT_EQ(wsl_calls("--distribution").size(), 3u);
}

TEST_F(LifecycleTest, StartOfAnUnknownNameFailsBeforeAnyReport) {
    expect_error(start_distribution("ghost"), "ghost: not registered");
    EXPECT_TRUE(reports.empty());
    // Without wsl.exe nothing can be said about the name, so the same call must now report the
    // missing tool and not an unknown distribution.
    without_wsl();
    expect_error(start_distribution("ghost"), no_wsl);
}

TEST_F(LifecycleTest, StartOfAForeignDistributionSkipsTheCloudInitCheck) {
    // This machine has no seed of the program, so there is nothing for cloud-init to confirm. The
    // default user is set to 1000 all the same.
    import_foreign("Ubuntu");
    ASSERT_TRUE(start_distribution("Ubuntu").ok());
    EXPECT_EQ(default_uid("Ubuntu"), 1000u);
    EXPECT_EQ(wsl_calls("--distribution").size(), 1u) << "only the dbus-launch start";
}

TEST_F(LifecycleTest, StartWithoutTheSeedAppliedNamesTheDistributionTwice) {
    // The switch is on before the creation, which still succeeds: the seed takes effect at the
    // first start, and that is where the failure surfaces.
    host.set_switch("cloud-init-fails");
    ASSERT_TRUE(create_distribution("dev").ok());
    expect_error(
        start_distribution("dev"),
        "dev: cloud-init did not apply the karv seed — uid 1000 is not box, so there is no box "
        "user, hostname or sudo rule. This is a transient failure of cloud-init's WSL "
        "datasource. Run `karv delete dev` and create it again; the rootfs is cached, so that is "
        "an import and not another download.");
    EXPECT_EQ(default_uid("dev"), 1000u) << "the default user is written before the check";
}

TEST_F(LifecycleTest, AFailedBootLeavesTheStepOpen) {
    import_foreign("Ubuntu");
    // 7 is neither root's 0 nor the 1000 a start writes, so it can remain only if the failed boot
    // came before the registry write.
    set_default_uid("Ubuntu", 7);
    host.set_switch("start-fails");
    expect_error(start_distribution("Ubuntu"), "Ubuntu: failed to start");
    EXPECT_EQ(reports, (Reports{{"Ubuntu: starting ...", ""}}));
    EXPECT_EQ(default_uid("Ubuntu"), 7u);
}

// ---- delete ----------------------------------------------------------------------------------

TEST_F(LifecycleTest, DeleteUnregistersAndRemovesFolderAndSeedButKeepsTheCache) {
    ASSERT_TRUE(create_distribution("dev").ok());
    // Drops the line that the creation reported, so that the comparison covers the deletion alone.
    reports.clear();
    ASSERT_TRUE(delete_distribution("dev").ok());
    EXPECT_EQ(reports, (Reports{{"dev: removing WSL distribution", "\n"}}));
    EXPECT_EQ(wsl_calls("--unregister"), (Calls{{"wsl.exe", "--unregister", "dev"}}));
    EXPECT_FALSE(fs::exists(host.data_dir() / "dev"));
    EXPECT_FALSE(fs::exists(seed_file("dev")));
    EXPECT_TRUE(fs::exists(cached_image()));
    EXPECT_FALSE(find_distro_record("dev").ok());

    reports.clear();
    // Deleting a name that is not registered counts as success and is merely reported; wsl.exe
    // gets no second --unregister.
    ASSERT_TRUE(delete_distribution("dev").ok());
    EXPECT_EQ(reports, (Reports{{"dev: not registered", "\n"}}));
    EXPECT_EQ(wsl_calls("--unregister").size(), 1u);
}

TEST_F(LifecycleTest, AFailedOrUntrueUnregisterRemovesNothing) {
    ASSERT_TRUE(create_distribution("dev").ok());
    struct Case {
        const char* switch_name;
        const char* message;
    } cases[] = {{"unregister-fails", "dev: wsl --unregister failed"},
                 // Status 0, yet WSL still lists it: its disk must not lose its folder.
                 {"unregister-lies", "dev: still registered after wsl --unregister"}};
    // Both cases use the same distribution, which works only because a failed deletion leaves it
    // complete. Each switch is cleared at the end of its round, or the first failure would hide
    // the second. Exit code 0 is not enough for the deletion: it looks the name up again before it
    // touches folder or seed.
    for (const auto& c : cases) {
        host.set_switch(c.switch_name);
        expect_error(delete_distribution("dev"), c.message);
        EXPECT_TRUE(fs::exists(host.data_dir() / "dev" / "ext4.vhdx")) << c.switch_name;
        EXPECT_TRUE(fs::exists(seed_file("dev"))) << c.switch_name;
        host.clear_switch(c.switch_name);
    }
}

TEST_F(LifecycleTest, DeleteKeepsTheSeedOfADistributionTheProgramDoesNotManage) {
    import_foreign("mine");
    // The file has exactly the path a seed of the program would have, so the name alone must not
    // decide about its removal.
    test::write_file(seed_file("mine"), "#cloud-config\n# written by hand\n");
    ASSERT_TRUE(delete_distribution("mine").ok());
    EXPECT_FALSE(find_distro_record("mine").ok());
    EXPECT_EQ(test::read_file(seed_file("mine")), "#cloud-config\n# written by hand\n");
}

TEST_F(LifecycleTest, DeleteSucceedsWhenTheFilesAreAlreadyGone) {
    ASSERT_TRUE(create_distribution("dev").ok());
    // Takes away folder and seed beforehand; what is already missing must not turn the deletion
    // into an error, and the registration still has to go.
    fs::remove_all(host.data_dir() / "dev");
    fs::remove_all(host.profile / ".cloud-init");
    ASSERT_TRUE(delete_distribution("dev").ok());
    EXPECT_FALSE(find_distro_record("dev").ok());
}

// Names the new-name check refuses are registered elsewhere; a folder that answers to such a
// name under the data folder belongs to something else and keeps its files.
TEST_F(LifecycleTest, DeleteOfANameTheProgramCannotHaveCreatedLeavesItsFilesAlone) {
    ASSERT_TRUE(create_distribution("dev").ok());
    struct Case {
        const char* name;
        fs::path kept; // relative to the data folder
    } cases[] = {
        {"cache", fs::relative(cached_image(), host.data_dir())}, // the download cache
        // Windows drops the trailing dot: "dev." opens the folder of "dev".
        {"dev.", fs::path("dev.") / "ext4.vhdx"},
    };
    for (const auto& c : cases) {
        import_foreign(c.name);
        // Writes to the path that results from joining the name to the data folder, which is what
        // a careless deletion would remove. For "cache" this is the downloaded image, for "dev."
        // the disk of dev, reached through the other spelling.
        test::write_file(host.data_dir() / c.kept, "kept");
        ASSERT_TRUE(delete_distribution(c.name).ok()) << c.name;
        EXPECT_FALSE(find_distro_record(c.name).ok()) << c.name;
        EXPECT_TRUE(fs::exists(host.data_dir() / c.kept)) << c.name;
        EXPECT_TRUE(fs::exists(host.data_dir() / "dev" / "ext4.vhdx")) << c.name;
        EXPECT_TRUE(fs::exists(seed_file("dev"))) << c.name;
    }
}

TEST_F(LifecycleTest, DeleteWithoutWslIsAnErrorNotAMissingDistribution) {
    without_wsl();
    // A missing distribution would give success and a report here. Without wsl.exe that answer
    // would be a guess, so an error is expected and no report.
    expect_error(delete_distribution("dev"), no_wsl);
    EXPECT_TRUE(reports.empty());
}

// ---- connect ---------------------------------------------------------------------------------

TEST_F(LifecycleTest, ConnectStartsAStoppedDistributionThenOpensTheShell) {
    ASSERT_TRUE(create_distribution("dev").ok());
    reports.clear();
    host.set_switch("shell-exit", "3");
    ASSERT_TRUE(connect_distribution("dev", false).ok()) << "the shell's exit code is ignored";
    EXPECT_EQ(reports, (Reports{{"dev: starting ...", ""}, {" done.", "\n"}}));
    auto calls = wsl_calls("--distribution");
    // Three calls belong to the start, as in the start test above, and the fourth is the shell. It
    // opens in the home directory as box, not as root like the calls before it.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls.back(), (std::vector<std::string>{"wsl.exe", "--distribution", "dev", "--cd",
                                                      "~", "--user", "box"}));

    // Running already: straight to the shell.
    reports.clear();
    ASSERT_TRUE(connect_distribution("dev", false).ok());
    EXPECT_TRUE(reports.empty());
    // One more call than before: a running distribution gets the shell without another boot or
    // check.
    EXPECT_EQ(wsl_calls("--distribution").size(), 5u);
}

TEST_F(LifecycleTest, ConnectWithCreateFirstCreatesStartsAndConnects) {
    ASSERT_TRUE(connect_distribution("dev", true).ok());
    EXPECT_EQ(reports, (Reports{{"dev: importing WSL distribution ...", "\n"},
                                {"dev: starting ...", ""},
                                {" done.", "\n"}}));
    // The last argument of the last call is the user of the shell, which shows that connecting
    // went on to the end after creating and starting.
    EXPECT_EQ(wsl_calls("--distribution").back().back(), "box");

    // Asking for creation with a name that exists is an error, not a plain connection, even though
    // the distribution is running by now.
    expect_error(connect_distribution("dev", true), "dev: already registered");
    expect_error(connect_distribution("ghost", false), "ghost: not registered");
}

} // namespace
} // namespace karv
