#include "gui/worker/channel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace karv::gui {
namespace {

TEST(Channel, DeliversInOrderAndClosesOnceTheLastSenderIsGoneAndItIsEmpty) {
    auto [sender, receiver] = make_channel<std::string>();
    EXPECT_FALSE(receiver.try_receive()) << "an empty channel gives nothing without waiting";
    Sender<std::string> copy = sender;
    EXPECT_TRUE(sender.send("a"));
    EXPECT_TRUE(copy.send("b"));
    sender.release();
    EXPECT_TRUE(copy.send("c")) << "a copy keeps the channel open";
    copy.release();
    // What was sent before the close is still received, in order.
    EXPECT_EQ(receiver.receive(), "a");
    EXPECT_EQ(receiver.try_receive(), "b");
    EXPECT_EQ(receiver.receive(), "c");
    EXPECT_EQ(receiver.receive(), std::nullopt);
    EXPECT_EQ(receiver.try_receive(), std::nullopt);
}

TEST(Channel, ASendAfterTheReceiverIsGoneIsDropped) {
    auto [sender, receiver] = make_channel<std::vector<int>>();
    ASSERT_TRUE(sender.send({1}));
    receiver.release();
    EXPECT_FALSE(sender.send({2}));
    Sender<std::vector<int>> moved = std::move(sender);
    EXPECT_FALSE(moved.send({3}));
    EXPECT_FALSE(sender.send({4})) << "a moved-from sender holds no channel";
}

// Several threads send at once; every value arrives once, each thread's values in its order.
TEST(Channel, ManyProducersOneReceiver) {
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    auto [sender, receiver] = make_channel<std::pair<int, int>>();
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([t, s = sender] {
            for (int i = 0; i < kEach; ++i)
                s.send({t, i});
        });
    sender.release();
    std::vector<int> next(kThreads, 0);
    int received = 0;
    while (auto value = receiver.receive()) {
        ASSERT_EQ(value->second, next[value->first]) << "thread " << value->first;
        ++next[value->first];
        ++received;
    }
    for (auto& producer : producers)
        producer.join();
    EXPECT_EQ(received, kThreads * kEach);
}

// A receive waits for a value from another thread, and ends with nothing when that thread lets
// go of the last sender.
TEST(Channel, ReceiveWaitsForAValueOrTheClose) {
    auto [sender, receiver] = make_channel<int>();
    std::thread other([s = std::move(sender)]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        s.send(7);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        s.release();
    });
    EXPECT_EQ(receiver.receive(), 7);
    EXPECT_EQ(receiver.receive(), std::nullopt);
    other.join();
}

} // namespace
} // namespace karv::gui
