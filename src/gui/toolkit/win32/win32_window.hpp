#pragma once
// The Window on Win32 with a Direct2D render target.

#include "gui/toolkit/win32/d2d_painter.hpp"
#include "gui/toolkit/win32/task_queue.hpp"
#include "gui/toolkit/window.hpp"

#include <map>
#include <memory>

namespace karv::gui::win32 {

class Win32Window final : public Window {
  public:
    static Result<std::unique_ptr<Win32Window>> open(const WindowOptions& options);
    ~Win32Window() override;

    void set_title(std::string_view title) override;
    Size client_size() const override;
    Rect primary_display_bounds() const override;
    void set_cursor(Cursor cursor) override;
    Painter& painter() override { return painter_; }
    void request_redraw() override;
    void start_timer(std::chrono::milliseconds delay, std::function<void()> task) override;
    void post(std::function<void()> task) override;
    int run(WindowClient& client) override;
    void quit(int status) override;

    HWND handle() const { return hwnd_; }
    std::shared_ptr<TaskQueue> tasks() const { return tasks_; }

  private:
    explicit Win32Window(const GraphicsFactories& factories);
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

    Status create_target();
    void paint();
    void key_down(WPARAM wparam, LPARAM lparam);
    void typed_alone(wchar_t unit);
    void mouse_button(bool down, MouseButton button, LPARAM lparam);
    void emit(const WindowEvent& event);
    float scale() const { return static_cast<float>(dpi_) / 96.0f; }
    Point position(LPARAM lparam) const;

    GraphicsFactories factories_;
    D2DPainter painter_;
    ComPtr<ID2D1HwndRenderTarget> target_;
    HWND hwnd_ = nullptr;
    UINT dpi_ = 96;
    WindowClient* client_ = nullptr;
    Cursor cursor_ = Cursor::Arrow;
    bool tracking_mouse_ = false;
    int buttons_down_ = 0;
    wchar_t high_surrogate_ = 0;
    bool quitting_ = false;
    int status_ = 0;
    UINT_PTR next_timer_ = 1;
    std::map<UINT_PTR, std::function<void()>> timers_;
    std::shared_ptr<TaskQueue> tasks_ = std::make_shared<TaskQueue>();
};

} // namespace karv::gui::win32
