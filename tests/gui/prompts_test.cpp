#include "core/lifecycle/file_io.hpp"
#include "gui/app/prompts.hpp"
#include "gui/karv_fixture.hpp"

namespace karv::gui {
namespace {

using Jobs = std::vector<Job>;
namespace fs = std::filesystem;

class Prompts : public test::KarvFixture {
  protected:
    void SetUp() override {
        KarvFixture::SetUp();
        sent(); // the first machine list
    }
    std::vector<Job> sent() {
        std::vector<Job> jobs;
        while (auto job = worker_jobs.try_receive())
            jobs.push_back(std::move(*job));
        return jobs;
    }
    test::FakePathPicker& picker() { return ui.picker; }
    PathAnswer chosen(std::string path) { return std::vector<std::string>{std::move(path)}; }
};

TEST_F(Prompts, ExportAsksWhereToSaveWithTheMachinesNameInTheCurrentFolder) {
    on_export_click(karv, "dev");
    ASSERT_EQ(picker().requests.size(), 1u);
    EXPECT_EQ(picker().save_request(0).suggested_name, "dev.tar");
    EXPECT_EQ(path_from_utf8(picker().save_request(0).start_folder), fs::current_path());
    // Nothing happens until the answer: no job, no redraw.
    EXPECT_EQ(sent(), Jobs{});
    int redraws = ui.redraws;
    karv->selected_machine = "web"; // a later selection does not change the job

    picker().answer(chosen("/backups/dev-monday.tgz"));
    EXPECT_EQ(sent(), (Jobs{{Job::Export{"dev", path_from_utf8("/backups/dev-monday.tgz")}},
                            {Job::ListMachines{}}}));
    EXPECT_GT(ui.redraws, redraws);
}

// A name WSL holds that is no file name would lead the chooser elsewhere: it suggests none.
TEST_F(Prompts, ExportSuggestsNoNameForANameThatIsNoFileName) {
    const std::vector<std::string> names = {"../../escaped", "/etc/shadow", "C:x", "NUL"};
    for (const auto& name : names)
        on_export_click(karv, name);
    ASSERT_EQ(picker().requests.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(picker().save_request(i).suggested_name, "") << names[i];
        EXPECT_EQ(path_from_utf8(picker().save_request(i).start_folder), fs::current_path());
    }
}

TEST_F(Prompts, MoveAsksForAFolderAndMountImageForAFile) {
    on_move_disk_click(karv, "dev");
    on_mount_image_click(karv);
    const auto& move = picker().open_request(0);
    EXPECT_FALSE(move.files);
    EXPECT_TRUE(move.directories);
    EXPECT_FALSE(move.multiple);
    const auto& image = picker().open_request(1);
    EXPECT_TRUE(image.files);
    EXPECT_FALSE(image.directories);
    EXPECT_FALSE(image.multiple);

    picker().answer(chosen("/disks"));
    EXPECT_EQ(sent(), (Jobs{{Job::Move{"dev", path_from_utf8("/disks")}}, {Job::ListMachines{}}}));
    // Only the first of several answers counts; a mount is not followed by a machine list.
    picker().answer(std::vector<std::string>{"/images/data.vhdx", "/images/other.vhdx"});
    EXPECT_EQ(sent(), (Jobs{{Job::MountImage{path_from_utf8("/images/data.vhdx")}}}));
    EXPECT_FALSE(karv->dialog);
}

TEST_F(Prompts, RestoreOpensItsDialogWithTheFileStem) {
    on_restore_click(karv);
    EXPECT_TRUE(picker().open_request(0).files);
    EXPECT_FALSE(picker().open_request(0).directories);
    picker().answer(chosen("/backups/web.v2.tar"));
    EXPECT_EQ(sent(), Jobs{}); // the dialog's OK sends the job
    ASSERT_TRUE(karv->dialog);
    auto* restore = std::get_if<ModalState::Restore>(&karv->dialog->value);
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(restore->file, path_from_utf8("/backups/web.v2.tar"));
    EXPECT_EQ(karv->modal_input.text(), "web.v2");
    EXPECT_EQ(karv->modal_input.cursor(), 6u);
}

TEST(RestoreFileStem, LosesOnlyTheLastExtension) {
    struct Case {
        const char* path;
        const char* stem;
    };
    for (const auto& c : std::vector<Case>{{"/b/web.tar", "web"},
                                           {"/b/web.v2.tar.gz", "web.v2.tar"},
                                           {"/b/archive", "archive"},
                                           {"/b/.hidden", ".hidden"},
                                           {"/b/.hidden.tar", ".hidden"},
                                           {"/b/trailing.", "trailing"},
                                           {"/b/..", ".."},
                                           {"/b/", ""},
                                           {"relative.tar", "relative"},
                                           {"/b/caf\xC3\xA9.tar", "caf\xC3\xA9"}}) {
        EXPECT_EQ(restore_file_stem(path_from_utf8(c.path)), c.stem) << c.path;
    }
}

// A cancelled chooser, one that failed, or an empty choice changes nothing at all, in each of
// the four flows.
TEST_F(Prompts, AChooserThatGivesNoPathChangesNothing) {
    std::vector<std::function<void()>> flows = {
        [&] { on_export_click(karv, "dev"); },
        [&] { on_restore_click(karv); },
        [&] { on_move_disk_click(karv, "dev"); },
        [&] { on_mount_image_click(karv); },
    };
    std::vector<PathAnswer> answers = {PickCancelled{}, error_message("zenity is not installed"),
                                       std::vector<std::string>{}};
    karv->append_log("before", false);
    int redraws = ui.redraws;
    for (auto& flow : flows) {
        for (auto& answer : answers) {
            flow();
            picker().answer(answer);
        }
    }
    EXPECT_EQ(picker().answered, 12u);
    EXPECT_EQ(sent(), Jobs{});
    EXPECT_FALSE(karv->dialog);
    EXPECT_EQ(karv->status_line, "Ready");
    EXPECT_EQ(karv->log, std::vector<std::string>{"before"});
    EXPECT_EQ(ui.redraws, redraws);
}

TEST_F(Prompts, AnAnswerAfterTheWindowClosedDoesNothing) {
    on_export_click(karv, "dev");
    on_restore_click(karv);
    karv.reset(); // the window closed with both choosers open
    picker().answer(chosen("/backups/dev.tar"));
    picker().answer(chosen("/backups/dev.tar"));
    EXPECT_EQ(sent(), Jobs{});
}

} // namespace
} // namespace karv::gui
