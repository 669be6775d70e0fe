#include "core/report.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace karv {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Installs a recording sink for one test and puts back what was there.
class RecordingSink {
  public:
    RecordingSink() {
        previous_ = set_report_sink(ReportSink([this](std::string_view text, std::string_view end) {
            pairs.emplace_back(std::string(text), std::string(end));
        }));
    }
    ~RecordingSink() { set_report_sink(std::move(previous_)); }
    Pairs pairs;

  private:
    std::optional<ReportSink> previous_;
};

TEST(Report, SinkGetsEveryPairInOrder) {
    RecordingSink sink;
    report("dev: starting ...", "");
    report_line(" done.");
    report("dev: importing WSL distribution ...", "\n");
    EXPECT_EQ(sink.pairs, (Pairs{{"dev: starting ...", ""},
                                 {" done.", "\n"},
                                 {"dev: importing WSL distribution ...", "\n"}}));
}

TEST(Report, SinkBelongsToItsThread) {
    RecordingSink sink;
    testing::internal::CaptureStdout();
    std::thread([] { report_line("from another thread"); }).join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "from another thread\n");
    EXPECT_TRUE(sink.pairs.empty());
}

TEST(Report, InstallingHandsBackThePreviousSink) {
    EXPECT_FALSE(set_report_sink(std::nullopt).has_value());
    Pairs first;
    set_report_sink(ReportSink([&](std::string_view t, std::string_view e) {
        first.emplace_back(std::string(t), std::string(e));
    }));
    auto previous = set_report_sink(std::nullopt);
    ASSERT_TRUE(previous.has_value());
    (*previous)("handed back", "\n");
    EXPECT_EQ(first, (Pairs{{"handed back", "\n"}}));
    EXPECT_FALSE(set_report_sink(std::nullopt).has_value());
}

TEST(Report, OpenStepAndItsContinuationShareOneConsoleLine) {
    testing::internal::CaptureStdout();
    report("dev: starting ...", "");
    report_line(" done.");
    report_line("next");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "dev: starting ... done.\nnext\n");
}

} // namespace
} // namespace karv
