// The Tasks page drawn from the root view's state: scheduling by the target machine, running
// and deleting by the task selection, the rows, and what each click sends or opens.

#include "gui/page_fixture.hpp"
#include "gui/pages.hpp"

namespace karv::gui {
namespace {

using testing::Button;
using testing::label_of;
using testing::toolbar_of;

// State is set straight on karv, with no read behind it, and page() draws the page anew from it. A
// tree drawn earlier does not follow later changes, so each case draws its own.
class TasksPage : public test::PageFixture {
  protected:
    Element page() { return render_tasks_page(*karv, karv); }

    // Replaces the whole list, so calling it once per case gives the same two rows again. The
    // second task has no schedule kind and no next run. The selection is left alone.
    void list_tasks() {
        karv->tasks = {
            {"nightly-backup", "wsl.exe -d dev -- make backup", "DAILY", "5/2/2025 2:30:00 AM",
             "Ready"},
            {"weekly-report", "wsl.exe -d web -- report", "", "N/A", "Disabled"},
        };
    }
};

TEST_F(TasksPage, ScheduleFollowsTheTargetMachineRunAndDeleteTheSelection) {
    struct Case {
        const char* title;
        std::vector<std::string> machines;
        std::optional<std::string> selected_task;
        bool schedule, task_actions;
    };
    // Schedule needs a target: a sole machine is one without being selected, while two with none
    // selected give none. Run and Delete ask only whether a task is selected, so "gone", which is
    // in no row, still leaves them live. Each case sets all its inputs again because karv is
    // shared by them.
    for (const auto& c : std::vector<Case>{
             {"no machine, no task", {}, std::nullopt, false, false},
             {"no machine, a task", {}, "nightly-backup", false, true},
             {"one machine", {"dev"}, std::nullopt, true, false},
             {"two machines, none selected", {"dev", "web"}, "nightly-backup", false, true},
             {"a task no longer listed", {"dev"}, "gone", true, true},
         }) {
        list_machines(c.machines);
        list_tasks();
        karv->selected_task = c.selected_task;
        Element drawn = page();
        EXPECT_EQ(toolbar_of(drawn),
                  (std::vector<Button>{{"schedule", "Schedule a command", c.schedule},
                                       {"run-now", "Run now", c.task_actions},
                                       {"drop-task", "Delete", c.task_actions},
                                       {},
                                       {"task-refresh", "Refresh", true}}))
            << c.title;
        // Red while live, grey like any dimmed button otherwise.
        EXPECT_EQ(testing::node_by_id(drawn, "drop-task").style.text.color,
                  c.task_actions ? palette::danger_text : palette::disabled_text)
            << c.title;
    }
}

TEST_F(TasksPage, WithoutTasksOnlyTheNoteUnderTheHint) {
    // The note claims that there are no tasks, so it takes a read that succeeded; an empty list
    // alone could also mean that nothing was read yet.
    karv->tasks_read.succeeded = true;
    Element drawn = page();
    EXPECT_EQ(testing::hint_of(drawn),
              "Windows starts these, so they run even though the distribution is stopped.");
    const auto& body = testing::body_of(drawn);
    // One child: without tasks the header row is left out too.
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(label_of(body[0].node()), "No scheduled tasks.");
}

TEST_F(TasksPage, RowsShowNameScheduleNextRunAndStatus) {
    list_tasks();
    karv->selected_task = "weekly-report";
    Element drawn = page();
    const auto& body = testing::body_of(drawn);
    ASSERT_EQ(body.size(), 3u);
    EXPECT_EQ(testing::labels_of_children(body[0]),
              (std::vector<std::string>{"Task", "Schedule", "Next run", "Status"}));

    struct Row {
        std::string id;
        bool selected;
        std::vector<std::string> cells;
    };
    std::vector<Row> rows = {
        {"task-nightly-backup", false, {"nightly-backup", "DAILY", "5/2/2025 2:30:00 AM", "Ready"}},
        {"task-weekly-report", true, {"weekly-report", "", "N/A", "Disabled"}},
    };
    // Child 0 of the body is the header, hence i + 1.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Node& row = body[i + 1].node();
        EXPECT_EQ(row.id, rows[i].id);
        EXPECT_TRUE(row.on_click);
        // Compares both ways: the selected row has the colour and the other must not.
        EXPECT_EQ(row.style.background == palette::selection, rows[i].selected) << row.id;
        std::vector<std::string> cells;
        std::vector<float> widths;
        for (const auto& cell : row.children) {
            cells.push_back(label_of(cell.node()));
            widths.push_back(*cell.node().style.width.resolve());
        }
        EXPECT_EQ(cells, rows[i].cells);
        // The widths follow the header's order, and the empty schedule of weekly-report still
        // takes its 100, so the columns stay in line.
        EXPECT_EQ(widths, (std::vector<float>{160, 100, 170, 90}));
    }
}

TEST_F(TasksPage, ClicksRunSelectOrOpenTheirDialog) {
    // `jobs` is what the click must send, and is empty for the clicks that only select or open a
    // dialog.
    struct Case {
        const char* id;
        std::vector<Job> jobs;
        std::string selected_after;
        std::function<void(const Karv&)> dialog; // none: no dialog opens
    };
    for (const auto& c : std::vector<Case>{
             {"schedule",
              {},
              "nightly-backup",
              [](const Karv& view) {
                  EXPECT_TRUE(std::holds_alternative<ModalState::TaskName>(view.dialog->value));
                  EXPECT_EQ(view.modal_input.text(), "") << "the name input starts empty";
              }},
             {"run-now", {Job{Job::RunTask{"nightly-backup"}}}, "nightly-backup", {}},
             {"drop-task",
              {},
              "nightly-backup",
              [](const Karv& view) {
                  auto* confirm = std::get_if<ModalState::Confirm>(&view.dialog->value);
                  ASSERT_TRUE(confirm);
                  EXPECT_EQ(confirm->message, "Delete the task nightly-backup?");
                  // The delete job waits inside the dialog and is not sent by the click itself.
                  EXPECT_EQ(confirm->job, Job{Job::DeleteTask{"nightly-backup"}});
              }},
             {"task-weekly-report", {}, "weekly-report", {}},
             {"task-refresh",
              {Job{Job::ListTasks{}}, Job{Job::ListMachines{}}},
              "nightly-backup",
              {}},
         }) {
        SCOPED_TRACE(c.id);
        list_machines({"dev"});
        list_tasks();
        // The cases share karv and some change it (one selects the other task, two open a dialog),
        // so the state is put back before each click.
        karv->selected_task = "nightly-backup";
        karv->page = Page::Tasks;
        karv->dialog.reset();
        // Text left from before, to show that opening the schedule dialog empties the input.
        karv->modal_input.set_text("typed before");
        click_sends(page(), c.id, c.jobs);
        EXPECT_EQ(karv->selected_task, c.selected_after);
        if (c.dialog) {
            // Checked here, since the callbacks dereference the dialog without asking.
            ASSERT_TRUE(karv->dialog);
            c.dialog(*karv);
        } else {
            EXPECT_FALSE(karv->dialog);
        }
    }
}

} // namespace
} // namespace karv::gui
