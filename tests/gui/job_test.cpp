#include "gui/worker/job.hpp"

#include <gtest/gtest.h>

namespace karv::gui {
namespace {

TEST(JobLabel, FillsTheFieldsAsTheUserSeesThem) {
    EXPECT_EQ(job_label(Job{Job::RemoveForward{"0.0.0.0", 8080}}), "Removing the forward on 8080");
    EXPECT_EQ(job_label(Job{Job::Clone{"a", "b"}}), "Cloning a to b");
    EXPECT_EQ(job_label(Job{Job::MakeSparse{"dev", false}}), "Making dev's disk sparse");
    EXPECT_EQ(job_label(Job{Job::Delete{"dev"}}), job_label(Job{Job::DeleteTask{"dev"}}));
    EXPECT_EQ(job_label(Job{Job::PublishPort{"dev", "80a"}}), "Publishing port 80a");
    // A file name that is not valid Unicode is shown with U+FFFD in place of the bad part.
    std::filesystem::path bad;
    if constexpr (std::is_same_v<std::filesystem::path::value_type, wchar_t>)
        bad = std::wstring(L"C:\\disks\\a") + wchar_t(0xD800) + L".vhdx";
    else
        bad = std::string("/disks/a\xff.vhdx");
    auto label = job_label(Job{Job::MountImage{bad}});
    EXPECT_NE(label.find("a\xEF\xBF\xBD.vhdx"), std::string::npos) << label;
    EXPECT_EQ(label.rfind("Mounting ", 0), 0u);
}

} // namespace
} // namespace karv::gui
