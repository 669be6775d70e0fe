// The Win32 window's loop: tasks posted from other threads and timers run on the UI thread,
// key presses arrive in the bindings' notation with what they type, quit ends run with its
// status.

#include "canvas.hpp"
#include "gui/toolkit/win32/win32_window.hpp"

#include <thread>
#include <vector>

namespace karv::win32_test {
namespace {

using namespace gui;

// Opens the window, or skips like the canvas tests do without a display.
#define KARV_WINDOW(name)                                                                          \
    auto name##_opened = gui::open_window({"karv window test", {320, 200}, true});                 \
    if (!name##_opened.ok()) {                                                                     \
        if (display_required())                                                                    \
            FAIL() << "no window: " << name##_opened.error().text();                               \
        GTEST_SKIP() << "no display: " << name##_opened.error().text();                            \
    }                                                                                              \
    Window& name = **name##_opened;

class Recorder final : public WindowClient {
  public:
    std::function<void()> on_first_paint;
    std::vector<KeyDown> keys;
    int paints = 0;

    void on_event(const WindowEvent& event) override {
        if (const auto* key = std::get_if<KeyDown>(&event))
            keys.push_back(*key);
    }
    void on_paint(Painter&, Size) override {
        if (paints++ == 0 && on_first_paint)
            on_first_paint();
    }
};

TEST(Win32Window, RunsPostedTasksAndTimersOnTheUiThreadAndEndsWithTheQuitStatus) {
    KARV_WINDOW(window);
    Recorder client;
    const auto ui_thread = std::this_thread::get_id();
    std::vector<std::string> order;
    client.on_first_paint = [&] {
        window.start_timer(std::chrono::milliseconds(50), [&] {
            EXPECT_EQ(std::this_thread::get_id(), ui_thread);
            order.push_back("timer");
            window.quit(7);
        });
        std::thread([&] {
            window.post([&] {
                EXPECT_EQ(std::this_thread::get_id(), ui_thread);
                order.push_back("posted");
            });
        }).join();
    };
    EXPECT_EQ(window.run(client), 7);
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "timer"}));
}

TEST(Win32Window, NamesKeysAndPassesTheTextTheyType) {
    KARV_WINDOW(window);
    Recorder client;
    HWND hwnd = dynamic_cast<win32::Win32Window&>(window).handle();
    client.on_first_paint = [&] {
        // Posted key presses go through the loop's translation like typed ones.
        auto press = [&](UINT vk, bool repeat = false) {
            LPARAM lparam = 1 | (static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16);
            if (repeat)
                lparam |= LPARAM{1} << 30;
            PostMessageW(hwnd, WM_KEYDOWN, vk, lparam);
        };
        press('A');
        press('A', true);
        press(VK_F5);
        press(VK_RETURN);
        press(VK_BACK);
        press(VK_OEM_MINUS);
        press(VK_ADD);
        window.post([&] { window.quit(0); });
    };
    EXPECT_EQ(window.run(client), 0);
    struct Expected {
        std::string key;
        std::string text;
        bool repeat;
    };
    const std::vector<Expected> expected = {
        {"a", "a", false},        {"a", "a", true},  {"f5", "", false}, {"enter", "", false},
        {"backspace", "", false}, {"-", "-", false}, {"+", "+", false},
    };
    ASSERT_EQ(client.keys.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(client.keys[i].key, expected[i].key);
        EXPECT_EQ(client.keys[i].text, expected[i].text);
        EXPECT_EQ(client.keys[i].repeat, expected[i].repeat);
        EXPECT_EQ(client.keys[i].modifiers, Modifiers{});
    }
}

} // namespace
} // namespace karv::win32_test
