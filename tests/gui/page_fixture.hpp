#pragma once
// A root view on the test's own channels, for drawing one page from a state the test sets and
// clicking it: the jobs its clicks send are read back whole.

#include "gui/karv_fixture.hpp"
#include "gui/page_check.hpp"

#include <string>
#include <vector>

namespace karv::test {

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

    void list_machines(const std::vector<std::string>& names) {
        karv->machine_list.clear();
        for (const auto& name : names)
            karv->machine_list.push_back(DistroDetails{.name = name});
    }
};

inline std::string job_labels(const std::vector<gui::Job>& jobs) {
    std::string text;
    for (const auto& job : jobs)
        text += gui::job_label(job) + "; ";
    return text;
}

} // namespace karv::test
