/*
 * Checks how facts about a distribution become the text of the info block, and how its percentage
 * is rounded. A test fills a DistroDetails, info_pairs turns it into ordered label and value
 * pairs, and render_pairs pads these into lines. The rendered text is compared whole, so labels,
 * order, spacing and line ends are all fixed here.
 */
#include "cli/info_block.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace karv::cli {
namespace {

TEST(UsedPercent, RoundsUpCapsAtAHundredAndNeverOverflows) {
    struct Case {
        std::uint64_t used, size, percent;
    };
    const std::uint64_t max = UINT64_MAX;
    // One of three is 33.3 percent and gives 34; a size of zero gives 0 instead of a division by
    // zero. The rows near max rule out a plain used * 100, which would wrap at 64 bits: max / 2
    // lies just under half and rounds up to 50.
    const Case cases[] = {
        {0, 0, 0},          {5, 0, 0},           {0, 10, 0},
        {1, 1000, 1},       {1, 3, 34},          {5ull << 30, 10ull << 30, 50},
        {999, 1000, 100},   {2000, 1000, 100},   {max, max, 100},
        {max / 2, max, 50}, {max - 1, max, 100}, {max, 1, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(used_percent(c.used, c.size), c.percent) << c.used << " of " << c.size;
}

TEST(InfoBlock, AnUnknownNameGivesSixLinesWithValuesInColumnEighteen) {
    DistroDetails ghost;
    ghost.name = "ghost";
    // The longest labels have 15 characters and two blanks follow, so values start at column 18.
    // Facts left unset, such as the address, get no line.
    EXPECT_EQ(render_pairs(info_pairs(ghost)), "Name             ghost\n"
                                               "State            Stopped\n"
                                               "WSL version      2\n"
                                               "Managed by karv  no\n"
                                               "From the Store   no\n"
                                               "Default user id  0\n");
}

TEST(InfoBlock, ARunningDistributionShowsEveryLineInOrder) {
    DistroDetails dev;
    dev.name = "dev";
    dev.is_default = true;
    dev.running = true;
    dev.managed = true;
    dev.from_store = true;
    dev.sparse = false;
    dev.version = 2;
    dev.default_uid = 1000;
    dev.disk = std::filesystem::path("/data/karv/dev/ext4.vhdx");
    // Two times 2^30 bytes, printed below as 2.00 GB.
    dev.disk_size = 2147483648;
    dev.release = "Ubuntu 24.04.1 LTS";
    dev.ipv4 = "172.20.0.2";
    dev.usage = DiskUsage{10ull << 30, 5ull << 30, 5ull << 30};
    EXPECT_EQ(render_pairs(info_pairs(dev)), "Name             dev (default)\n"
                                             "State            Running\n"
                                             "WSL version      2\n"
                                             "Managed by karv  yes\n"
                                             "From the Store   yes\n"
                                             "Release          Ubuntu 24.04.1 LTS\n"
                                             "Address          172.20.0.2\n"
                                             "Disk             /data/karv/dev/ext4.vhdx\n"
                                             "Disk size        2.00 GB (not sparse)\n"
                                             "Used inside      5.00 GB of 10.00 GB (50%)\n"
                                             "Default user id  1000\n");

    // A sparse disk drops the remark; each optional line goes with its own fact.
    dev.sparse = true;
    dev.release.reset();
    dev.usage.reset();
    auto pairs = info_pairs(dev);
    // Eleven lines less release and usage leave nine. The assert ends the test before pairs[7]
    // could reach past a shorter list.
    ASSERT_EQ(pairs.size(), 9u);
    EXPECT_EQ(pairs[5], (std::pair<std::string, std::string>{"Address", "172.20.0.2"}));
    EXPECT_EQ(pairs[7], (std::pair<std::string, std::string>{"Disk size", "2.00 GB"}));
}

} // namespace
} // namespace karv::cli
