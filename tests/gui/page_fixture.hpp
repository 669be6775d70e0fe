#pragma once
// A root view on the test's own channels, for drawing one page from a state the test sets and
// clicking it: the jobs its clicks send are read back whole.

#include "gui/karv_fixture.hpp"
#include "gui/page_check.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace karv::test {

inline std::string job_labels(const std::vector<gui::Job>& jobs) {
    std::string text;
    for (const auto& job : jobs)
        text += gui::job_label(job) + "; ";
    return text;
}

class PageFixture : public KarvFixture {
  protected:
    void SetUp() override {
        KarvFixture::SetUp();
        sent(); // the first read of the machine list
    }

    // The jobs sent since the last call.
    std::vector<gui::Job> sent() {
        std::vector<gui::Job> jobs;
        while (auto job = worker_jobs.try_receive())
            jobs.push_back(std::move(*job));
        return jobs;
    }

    // Clicks the element with this id: the click sends exactly `jobs` and asks for a redraw.
    void click_sends(const gui::Element& page, std::string_view id,
                     const std::vector<gui::Job>& jobs) {
        const int redraws = ui.redraws;
        gui::testing::click(page, id);
        auto sent_jobs = sent();
        EXPECT_EQ(sent_jobs, jobs) << job_labels(sent_jobs);
        EXPECT_GT(ui.redraws, redraws);
    }

    void list_machines(const std::vector<std::string>& names) {
        karv->machine_list.clear();
        for (const auto& name : names)
            karv->machine_list.push_back(DistroDetails{.name = name});
    }
};

} // namespace karv::test
