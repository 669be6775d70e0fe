/*
 * Runs a top-level window: it creates the window, turns its messages into toolkit events and draws
 * through a Direct2D target. Messages arrive at window_proc, which finds the object through a
 * pointer stored in the window and passes them to handle. Events reach a client only while run is
 * going, with positions and sizes in logical px, which are device pixels divided by scale().
 * Timers and tasks from other threads come in as messages too, so they run on the window's own
 * thread. A target lost with its device is dropped, and the next paint makes another.
 */
#include "gui/toolkit/win32/win32_window.hpp"

#include "core/platform/win32/text.hpp"
#include "gui/toolkit/win32/hresult_error.hpp"
#include "gui/toolkit/win32/key_names.hpp"

#include <windowsx.h>

namespace karv::gui::win32 {

namespace {

constexpr wchar_t class_name[] = L"karv.window";
// Used both to create the window and to work out its frame; if the two differed, the client area
// would get the wrong size.
constexpr DWORD window_style = WS_OVERLAPPEDWINDOW;

// A window class is registered once per process, so later windows reuse it, and finding it already
// there counts as success.
Status register_class(WNDPROC procedure) {
    static bool registered = false;
    if (registered)
        return success();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Both flags make a change of size repaint the whole window, not just the uncovered strip.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = class_name;
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return hresult_error(HRESULT_FROM_WIN32(GetLastError()), "registering the window class");
    registered = true;
    return success();
}

// The high bit tells whether the key is down. GetKeyState answers as of the message being handled,
// so a key released since then still counts.
bool held(int vk) {
    return (GetKeyState(vk) & 0x8000) != 0;
}

// The values fill Modifiers by position, so their order must match its fields.
Modifiers held_modifiers() {
    return {held(VK_CONTROL), held(VK_SHIFT), held(VK_MENU), held(VK_LWIN) || held(VK_RWIN)};
}

// key_down ignores these keys, so holding Ctrl by itself sends no event; the state of Ctrl, Shift,
// Alt and the Windows key travels with the next event instead.
bool is_modifier_key(unsigned vk) {
    switch (vk) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
        return true;
    default:
        return false;
    }
}

// Keys such as Enter (0x0D) or Ctrl+C (0x03) type control characters, which must not count as
// text.
bool is_control(wchar_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Changes ASCII letters only. The bytes of longer UTF-8 characters lie above this range and pass
// through whole.
std::string lower(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

const wchar_t* cursor_id(Cursor cursor) {
    switch (cursor) {
    case Cursor::PointingHand:
        return IDC_HAND;
    case Cursor::Text:
        return IDC_IBEAM;
    case Cursor::Arrow:
        break;
    }
    return IDC_ARROW;
}

} // namespace

Win32Window::Win32Window(const GraphicsFactories& factories)
    : factories_(factories), painter_(factories) {}

// The order matters. Detaching first stops other threads from posting to a window that is going
// away, and the painter lets go of the target before it is released. DestroyWindow sends messages,
// so the stored pointer is cleared before it; otherwise they would reach an object that is half
// destroyed.
Win32Window::~Win32Window() {
    tasks_->detach();
    painter_.set_target(nullptr);
    target_.Reset();
    if (hwnd_ != nullptr) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

Result<std::unique_ptr<Win32Window>> Win32Window::open(const WindowOptions& options) {
    auto factories = create_graphics_factories();
    if (!factories.ok())
        return std::move(factories).error();
    KARV_TRY(register_class(&Win32Window::window_proc));
    std::unique_ptr<Win32Window> window(new Win32Window(*factories));

    std::wstring title = platform::win32::widen(options.title);
    HWND hwnd = CreateWindowExW(0, class_name, title.c_str(), window_style, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (hwnd == nullptr)
        return hresult_error(HRESULT_FROM_WIN32(GetLastError()), "creating the window");
    // From here on the unique_ptr destroys the window on an early return. Messages sent during
    // CreateWindowExW came before the pointer was stored and got the default handling.
    window->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window.get()));
    window->tasks_->attach(hwnd);

    // Size and place the window in the device pixels of the display it opened on.
    UINT dpi = GetDpiForWindow(hwnd);
    window->dpi_ = dpi == 0 ? 96 : dpi;
    const float scale = window->scale();
    // Adding 0.5 rounds to the nearest pixel: at scale 1.5, 801 px become 1201.5 and then 1202.
    RECT frame{0, 0, static_cast<LONG>(options.size.width * scale + 0.5f),
               static_cast<LONG>(options.size.height * scale + 0.5f)};
    // The rectangle grows outwards from the client area, so its left and top can turn negative and
    // the sizes are taken as differences.
    AdjustWindowRectExForDpi(&frame, window_style, FALSE, 0, window->dpi_);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    int left = 0;
    int top = 0;
    RECT work{};
    // The work area leaves out the taskbar. An 800 × 600 window in a 1920 × 1040 area lands at
    // 560, 220.
    if (options.centered && SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        left = work.left + (work.right - work.left - width) / 2;
        top = work.top + (work.bottom - work.top - height) / 2;
    }
    // Resizing sends WM_SIZE before there is a target or a client; handle and emit check for both.
    SetWindowPos(hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    // A window that cannot draw is no window: without a display Direct2D has no target.
    KARV_TRY(window->create_target());
    return window;
}

// Called by open and again by paint after a lost device. The members change only on success. The
// size is given in device pixels, while the DPI lets drawing calls use logical px.
Status Win32Window::create_target() {
    RECT client{};
    GetClientRect(hwnd_, &client);
    auto properties =
        D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(),
                                     static_cast<float>(dpi_), static_cast<float>(dpi_));
    auto hwnd_properties = D2D1::HwndRenderTargetProperties(
        hwnd_, D2D1::SizeU(static_cast<UINT32>(client.right), static_cast<UINT32>(client.bottom)));
    ComPtr<ID2D1HwndRenderTarget> target;
    HRESULT hr = factories_.d2d->CreateHwndRenderTarget(properties, hwnd_properties, &target);
    if (FAILED(hr))
        return hresult_error(hr, "creating the Direct2D render target");
    target_ = target;
    painter_.set_target(target_.Get());
    return success();
}

void Win32Window::set_title(std::string_view title) {
    SetWindowTextW(hwnd_, platform::win32::widen(title).c_str());
}

// A client rectangle starts at 0, 0, so its right and bottom are its size.
Size Win32Window::client_size() const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return {static_cast<float>(client.right) / scale(),
            static_cast<float>(client.bottom) / scale()};
}

// The primary display holds the point 0, 0. The result is an empty Rect when the display cannot be
// read, and it uses this window's scale.
Rect Win32Window::primary_display_bounds() const {
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info))
        return {};
    const RECT& r = info.rcMonitor;
    return {r.left / scale(), r.top / scale(), (r.right - r.left) / scale(),
            (r.bottom - r.top) / scale()};
}

// Applied at once if the mouse is over the window; otherwise WM_SETCURSOR applies it when the
// mouse comes in.
void Win32Window::set_cursor(Cursor cursor) {
    cursor_ = cursor;
    if (tracking_mouse_)
        SetCursor(LoadCursorW(nullptr, cursor_id(cursor_)));
}

void Win32Window::request_redraw() {
    InvalidateRect(hwnd_, nullptr, FALSE);
}

// Runs the task once, when WM_TIMER arrives with this id. Delays below USER_TIMER_MINIMUM (10 ms)
// are raised to it.
void Win32Window::start_timer(std::chrono::milliseconds delay, std::function<void()> task) {
    UINT_PTR id = next_timer_++;
    timers_[id] = std::move(task);
    SetTimer(hwnd_, id,
             static_cast<UINT>(std::max<std::int64_t>(USER_TIMER_MINIMUM, delay.count())), nullptr);
}

void Win32Window::post(std::function<void()> task) {
    tasks_->push(std::move(task));
}

int Win32Window::run(WindowClient& client) {
    // Set before the window is shown, because ShowWindow and UpdateWindow already send size and
    // paint messages that the client has to receive.
    client_ = &client;
    quitting_ = false;
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd_);
    UpdateWindow(hwnd_);
    MSG msg{};
    // GetMessageW returns 0 for WM_QUIT and -1 on an error; both end the loop.
    while (!quitting_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    ShowWindow(hwnd_, SW_HIDE);
    client_ = nullptr;
    return status_;
}

void Win32Window::quit(int status) {
    status_ = status;
    quitting_ = true;
    // GetMessageW sleeps until something arrives, so an empty message wakes the loop to notice
    // quitting_.
    PostMessageW(hwnd_, WM_NULL, 0, 0);
}

void Win32Window::emit(const WindowEvent& event) {
    if (client_ != nullptr)
        client_->on_event(event);
}

// The coordinates are signed: while the mouse is captured it can be left of or above the window,
// which gives negative positions.
Point Win32Window::position(LPARAM lparam) const {
    return {static_cast<float>(GET_X_LPARAM(lparam)) / scale(),
            static_cast<float>(GET_Y_LPARAM(lparam)) / scale()};
}

// BeginPaint and EndPaint run even when nothing is drawn. They mark the window as painted; without
// them WM_PAINT would keep coming back.
void Win32Window::paint() {
    PAINTSTRUCT ps;
    BeginPaint(hwnd_, &ps);
    if (client_ != nullptr && (target_ || create_target().ok())) {
        target_->BeginDraw();
        target_->SetTransform(D2D1::Matrix3x2F::Identity());
        target_->Clear(D2D1::ColorF(D2D1::ColorF::White));
        client_->on_paint(painter_, client_size());
        painter_.finish_frame();
        if (target_->EndDraw() == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) {
            // The device was lost (driver update, remote session): draw again on a new target.
            painter_.set_target(nullptr);
            target_.Reset();
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
    }
    EndPaint(hwnd_, &ps);
}

// Captures the mouse from the first button pressed to the last one released, so a drag is still
// reported outside the window. With left and then right down the count is 2, and only the second
// release frees the capture. A release without a counted press leaves the count at 0.
void Win32Window::mouse_button(bool down, MouseButton button, LPARAM lparam) {
    if (down) {
        if (buttons_down_++ == 0)
            SetCapture(hwnd_);
        emit(MouseDown{position(lparam), button, held_modifiers()});
    } else {
        if (buttons_down_ > 0 && --buttons_down_ == 0)
            ReleaseCapture();
        emit(MouseUp{position(lparam), button, held_modifiers()});
    }
}

// Makes one KeyDown of a press: a name for key bindings and the text it types. The typed
// characters are taken out of the queue here; left there, they would reach typed_alone and be
// reported a second time.
void Win32Window::key_down(WPARAM wparam, LPARAM lparam) {
    const unsigned vk = static_cast<unsigned>(wparam);
    if (is_modifier_key(vk))
        return;
    Modifiers modifiers = held_modifiers();
    // TranslateMessage has already queued what the press types: it belongs to this event.
    std::wstring typed;
    MSG next;
    while (PeekMessageW(&next, hwnd_, WM_CHAR, WM_CHAR, PM_REMOVE))
        typed.push_back(static_cast<wchar_t>(next.wParam));
    // Characters typed with Alt are dropped. Left in the queue, they would reach DefWindowProcW,
    // which looks for a menu shortcut.
    while (PeekMessageW(&next, hwnd_, WM_SYSCHAR, WM_SYSCHAR, PM_REMOVE)) {
    }
    bool printable = !typed.empty();
    for (wchar_t c : typed)
        printable = printable && !is_control(c);
    // AltGr reaches programs as Ctrl and Alt together; what it types is text, not a shortcut.
    if (printable && modifiers.ctrl && modifiers.alt)
        modifiers.ctrl = modifiers.alt = false;

    std::string key;
    // VK_PACKET carries a character and no real key, so the name comes from the text.
    if (vk == VK_PACKET) {
        key = lower(platform::win32::narrow(typed));
    } else {
        UINT mapped = MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR);
        // The high bit marks a dead key: it types nothing by itself.
        wchar_t unshifted = (mapped & 0x80000000u) ? 0 : static_cast<wchar_t>(mapped & 0xFFFF);
        wchar_t shifted = 0;
        if (modifiers.shift && typed.size() == 1 && printable) {
            shifted = typed[0];
        } else if (modifiers.shift) {
            // With Ctrl held as well, the press types nothing usable, so the layout is asked what
            // the key gives with Shift alone. That is how Ctrl, Shift and the "=" key become "+"
            // with ctrl set.
            BYTE state[256]{};
            state[VK_SHIFT] = 0x80;
            wchar_t buffer[4]{};
            UINT scan = (static_cast<UINT>(lparam) >> 16) & 0xFF;
            // Flag 4: leave the keyboard's dead-key state alone.
            if (ToUnicode(vk, scan, state, buffer, 4, 4) == 1)
                shifted = buffer[0];
        }
        key = key_name(vk, modifiers.shift, unshifted, shifted);
    }
    std::string text;
    // A shortcut carries no text, so it cannot also insert a character.
    if (printable && !modifiers.ctrl && !modifiers.alt)
        text = platform::win32::narrow(typed);
    if (key.empty() && text.empty())
        return;
    // Bit 30 is set when the key was already down, which means auto-repeat.
    const bool repeat = (lparam & (1 << 30)) != 0;
    emit(KeyDown{key.empty() ? lower(text) : key, text, modifiers, repeat});
}

// Characters that come without a key press of their own (an input method, pasted keystrokes).
void Win32Window::typed_alone(wchar_t unit) {
    // WM_CHAR brings one UTF-16 unit at a time. U+1F600 comes as 0xD83D, which waits here, and
    // then 0xDE00, which is joined to it below. Any other unit in between discards the waiting
    // half.
    if (unit >= 0xD800 && unit < 0xDC00) {
        high_surrogate_ = unit;
        return;
    }
    std::wstring typed;
    if (unit >= 0xDC00 && unit < 0xE000 && high_surrogate_ != 0)
        typed.push_back(high_surrogate_);
    high_surrogate_ = 0;
    typed.push_back(unit);
    if (is_control(unit))
        return;
    std::string text = platform::win32::narrow(typed);
    emit(KeyDown{lower(text), text, held_modifiers(), false});
}

LRESULT CALLBACK Win32Window::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // No object yet during CreateWindowExW, and none any more once the destructor has cleared the
    // pointer.
    if (window == nullptr)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    return window->handle(message, wparam, lparam);
}

// Cases that return have dealt with the message; those that break pass it on to DefWindowProcW.
LRESULT Win32Window::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT:
        paint();
        return 0;
    // Claims the background is erased, as paint clears the whole target; erasing first would
    // flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        if (target_)
            target_->Resize(D2D1::SizeU(LOWORD(lparam), HIWORD(lparam)));
        // A minimized window reports a size of zero, which the client is not told.
        if (wparam != SIZE_MINIMIZED)
            emit(Resized{client_size()});
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_DPICHANGED: {
        // Logical px stay; the device pixels per px change, and the system suggests the frame.
        dpi_ = HIWORD(wparam);
        if (target_)
            target_->SetDpi(static_cast<float>(dpi_), static_cast<float>(dpi_));
        const RECT* frame = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(hwnd_, nullptr, frame->left, frame->top, frame->right - frame->left,
                     frame->bottom - frame->top, SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    }
    case WM_MOUSEMOVE:
        // Windows sends WM_MOUSELEAVE once per request, so tracking is asked for again on the
        // first move after each leave.
        if (!tracking_mouse_) {
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd_, 0};
            tracking_mouse_ = TrackMouseEvent(&track) != FALSE;
        }
        emit(MouseMove{position(lparam)});
        return 0;
    case WM_MOUSELEAVE:
        tracking_mouse_ = false;
        emit(MouseLeave{});
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        mouse_button(message == WM_LBUTTONDOWN, MouseButton::Left, lparam);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        mouse_button(message == WM_RBUTTONDOWN, MouseButton::Right, lparam);
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        mouse_button(message == WM_MBUTTONDOWN, MouseButton::Middle, lparam);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window may have taken the capture, and the releases may then go there, so the
        // count starts afresh.
        buttons_down_ = 0;
        return 0;
    case WM_SETCURSOR:
        // Outside the client area the default handling shows the resize cursors of the frame.
        if (LOWORD(lparam) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, cursor_id(cursor_)));
            return TRUE;
        }
        break;
    case WM_KEYDOWN:
        key_down(wparam, lparam);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 and the window menu stay the system's.
        key_down(wparam, lparam);
        break;
    case WM_CHAR:
        typed_alone(static_cast<wchar_t>(wparam));
        return 0;
    case WM_CLOSE:
        // The window stays open: closing is left to the client.
        emit(CloseRequested{});
        return 0;
    case WM_TIMER: {
        // A Windows timer repeats until it is killed. The task leaves the map before it runs,
        // because it may start a timer and so change timers_.
        KillTimer(hwnd_, wparam);
        auto found = timers_.find(wparam);
        if (found != timers_.end()) {
            auto task = std::move(found->second);
            timers_.erase(found);
            task();
        }
        return 0;
    }
    case task_message:
        // take empties the queue first, so a task pushed while these run posts a new message and
        // waits for the next round.
        for (auto& task : tasks_->take())
            task();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

} // namespace karv::gui::win32

namespace karv::gui {

// Hands the window out as the toolkit's Window, so callers need not know the Win32 class.
Result<std::unique_ptr<Window>> open_window(const WindowOptions& options) {
    auto window = win32::Win32Window::open(options);
    if (!window.ok())
        return std::move(window).error();
    return std::unique_ptr<Window>(std::move(window).value());
}

} // namespace karv::gui
