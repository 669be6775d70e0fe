// The Linux window: GLFW with an OpenGL 3 context, painted through Dear ImGui's draw lists.
// The loop sleeps in glfwWaitEvents until an event, a timer or a posted task needs it, and
// draws only when a redraw was asked for.

#include "core/text/unicode.hpp"
#include "gui/toolkit/posix/glfw_keys.hpp"
#include "gui/toolkit/posix/imgui_painter.hpp"
#include "gui/toolkit/window.hpp"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

namespace karv::gui {
namespace {

using Clock = std::chrono::steady_clock;

// GLFW hands its error texts to a callback without a user pointer, so the latest one is kept here
// for open to append to its own message.
std::string last_glfw_error;

void remember_error(int, const char* description) {
    last_glfw_error = description ? description : "unknown error";
}

// The braces fill the members in order: control, shift, alt, super. Other bits of the mask, such
// as caps lock, are dropped.
Modifiers modifiers_of(int mods) {
    return {(mods & GLFW_MOD_CONTROL) != 0, (mods & GLFW_MOD_SHIFT) != 0,
            (mods & GLFW_MOD_ALT) != 0, (mods & GLFW_MOD_SUPER) != 0};
}

// Callbacks only fill events_ and set flags; run then hands the events to the client, runs tasks
// and draws. The mutex guards posted_ alone, so post is the one method here meant for other
// threads.
class GlfwWindow : public Window {
  public:
    static Result<std::unique_ptr<Window>> open(const WindowOptions& options);
    ~GlfwWindow() override;

    void set_title(std::string_view title) override {
        glfwSetWindowTitle(window_, std::string(title).c_str());
    }
    Size client_size() const override {
        int w = 0, h = 0;
        glfwGetWindowSize(window_, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
    Rect primary_display_bounds() const override;
    void set_cursor(Cursor cursor) override;
    Painter& painter() override { return *painter_; }
    void request_redraw() override { redraw_ = true; }
    void start_timer(std::chrono::milliseconds delay, std::function<void()> task) override {
        // A multimap, so two tasks due at the same instant both stay, in the order they were
        // started. Nothing wakes the loop here: run works out its wait after the tasks and
        // handlers have returned.
        timers_.emplace(Clock::now() + delay, std::move(task));
    }
    void post(std::function<void()> task) override {
        {
            std::lock_guard lock(posted_mutex_);
            posted_.push_back(std::move(task));
        }
        // Wakes glfwWaitEvents; without it the task would lie there until the next input or timer.
        glfwPostEmptyEvent();
    }
    int run(WindowClient& client) override;
    void quit(int status) override {
        quitting_ = true;
        status_ = status;
    }

  private:
    GlfwWindow() = default;
    // Works only after open has set the user pointer, which it does before the callbacks are
    // installed.
    static GlfwWindow& of(GLFWwindow* w) {
        return *static_cast<GlfwWindow*>(glfwGetWindowUserPointer(w));
    }
    void install_callbacks();
    void run_due_timers();
    void run_posted();
    void dispatch_events();
    void draw();

    GLFWwindow* window_ = nullptr;
    std::unique_ptr<posix::ImGuiPainter> painter_;
    GLFWcursor* hand_ = nullptr;
    GLFWcursor* ibeam_ = nullptr;
    WindowClient* client_ = nullptr;
    std::vector<WindowEvent> events_;
    // True from a queued KeyDown until its character arrives, so that the character joins that
    // event instead of making a second one.
    bool key_waiting_for_text_ = false;
    // The last cursor position, kept because GLFW's button callback brings no coordinates.
    Point pointer_;
    std::multimap<Clock::time_point, std::function<void()>> timers_;
    std::mutex posted_mutex_;
    std::vector<std::function<void()>> posted_;
    bool redraw_ = true;
    bool quitting_ = false;
    int status_ = 0;
};

Result<std::unique_ptr<Window>> GlfwWindow::open(const WindowOptions& options) {
    glfwSetErrorCallback(remember_error);
    if (!glfwInit())
        return error_message("cannot open a window: " + last_glfw_error);
    // From here on an early return runs the destructor, which therefore checks for handles that
    // are still null.
    std::unique_ptr<GlfwWindow> self(new GlfwWindow());

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    // Hidden until it is placed and the painter exists; glfwShowWindow at the end shows it.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    int width = static_cast<int>(options.size.width);
    int height = static_cast<int>(options.size.height);
    self->window_ = glfwCreateWindow(width, height, options.title.c_str(), nullptr, nullptr);
    if (!self->window_)
        return error_message("cannot open a window with OpenGL 3.2: " + last_glfw_error);
    // The object lives on the heap, so this address stays right when the unique_ptr is moved out
    // to the caller.
    glfwSetWindowUserPointer(self->window_, self.get());
    glfwMakeContextCurrent(self->window_);
    // Swapping does not wait for the display's refresh. The call acts on the current context, so
    // it has to follow glfwMakeContextCurrent.
    glfwSwapInterval(0);

    if (options.centered) {
        Rect display = self->primary_display_bounds();
        int x = 0, y = 0;
        // An 800 x 600 window on a 1920 x 1080 area at 0,0 goes to x = 960 - 400 = 560, y = 540 -
        // 300 = 240. With no display known it goes to 0,0.
        if (display.width > 0 && display.height > 0) {
            x = static_cast<int>(display.x + display.width / 2 - options.size.width / 2);
            y = static_cast<int>(display.y + display.height / 2 - options.size.height / 2);
        }
        glfwSetWindowPos(self->window_, x, y);
    }

    IMGUI_CHECKVERSION();
    // Has to come before the renderer's set-up and the painter, whose constructor takes the font
    // atlas from this context. The null file names keep ImGui from writing its settings and log to
    // disk.
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().LogFilename = nullptr;
    if (!ImGui_ImplOpenGL3_Init("#version 150"))
        return error_message("cannot set up OpenGL drawing");
    float scale_x = 1, scale_y = 1;
    glfwGetWindowContentScale(self->window_, &scale_x, &scale_y);
    // The horizontal scale serves for both directions and is never below 1: 1.5 stays 1.5, 0.75
    // becomes 1.
    auto painter = posix::ImGuiPainter::create(std::max(1.0f, scale_x));
    if (!painter)
        return std::move(painter).error();
    self->painter_ = std::move(*painter);

    self->hand_ = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
    self->ibeam_ = glfwCreateStandardCursor(GLFW_IBEAM_CURSOR);
    self->install_callbacks();
    glfwShowWindow(self->window_);
    return std::unique_ptr<Window>(std::move(self));
}

// The order matters: the painter's fonts refer to the ImGui context's atlas, the renderer's
// shutdown needs the window's OpenGL context, and glfwTerminate ends GLFW for the whole process.
GlfwWindow::~GlfwWindow() {
    painter_.reset();
    if (ImGui::GetCurrentContext()) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui::DestroyContext();
    }
    if (hand_)
        glfwDestroyCursor(hand_);
    if (ibeam_)
        glfwDestroyCursor(ibeam_);
    if (window_)
        glfwDestroyWindow(window_);
    glfwTerminate();
}

Rect GlfwWindow::primary_display_bounds() const {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (!monitor)
        return {};
    int x = 0, y = 0, w = 0, h = 0;
    // The work area leaves out panels and docks, so centring is within the usable part of the
    // screen.
    glfwGetMonitorWorkarea(monitor, &x, &y, &w, &h);
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
            static_cast<float>(h)};
}

void GlfwWindow::set_cursor(Cursor cursor) {
    // Null gives the default arrow, both for the other cursor values and when GLFW could not
    // create a shape.
    GLFWcursor* shape = nullptr;
    if (cursor == Cursor::PointingHand)
        shape = hand_;
    else if (cursor == Cursor::Text)
        shape = ibeam_;
    glfwSetCursor(window_, shape);
}

// The lambdas capture nothing, as GLFW takes plain function pointers, and find the window through
// of. They queue events rather than call the client, so client code does not run inside GLFW's
// event handling.
void GlfwWindow::install_callbacks() {
    glfwSetCursorPosCallback(window_, [](GLFWwindow* w, double x, double y) {
        auto& self = of(w);
        self.pointer_ = {static_cast<float>(x), static_cast<float>(y)};
        self.events_.push_back(MouseMove{self.pointer_});
    });
    glfwSetCursorEnterCallback(window_, [](GLFWwindow* w, int entered) {
        if (!entered)
            of(w).events_.emplace_back(std::in_place_type<MouseLeave>);
    });
    glfwSetMouseButtonCallback(window_, [](GLFWwindow* w, int button, int action, int mods) {
        auto& self = of(w);
        MouseButton which = button == GLFW_MOUSE_BUTTON_RIGHT    ? MouseButton::Right
                            : button == GLFW_MOUSE_BUTTON_MIDDLE ? MouseButton::Middle
                                                                 : MouseButton::Left;
        if (action == GLFW_PRESS)
            self.events_.push_back(MouseDown{self.pointer_, which, modifiers_of(mods)});
        else
            self.events_.push_back(MouseUp{self.pointer_, which, modifiers_of(mods)});
    });
    glfwSetKeyCallback(window_, [](GLFWwindow* w, int key, int scancode, int action, int mods) {
        auto& self = of(w);
        // Cleared first, so that a character after a release or a nameless key is not added to an
        // older KeyDown.
        self.key_waiting_for_text_ = false;
        if (action == GLFW_RELEASE)
            return;
        std::string name = posix::glfw_key_name(key, scancode);
        if (name.empty())
            return;
        self.events_.push_back(KeyDown{name, "", modifiers_of(mods), action == GLFW_REPEAT});
        self.key_waiting_for_text_ = true;
    });
    // The text a press types comes right after its key, from the same X event.
    glfwSetCharModsCallback(window_, [](GLFWwindow* w, unsigned int codepoint, int mods) {
        auto& self = of(w);
        std::string typed;
        unicode::append_utf8(typed, codepoint);
        Modifiers held = modifiers_of(mods);
        bool plain = !held.ctrl && !held.alt;
        // Another event may have been queued since the key, so the last one must still be a
        // KeyDown. Shift and "=" first queues "="; the "+" then replaces the key and becomes its
        // text. With ctrl held the text stays empty, and shift with "q" keeps the key "q" with
        // text "Q".
        if (self.key_waiting_for_text_ && !self.events_.empty() &&
            std::holds_alternative<KeyDown>(self.events_.back())) {
            auto& key = std::get<KeyDown>(self.events_.back());
            // A symbol is named as typed ("+" for shift and "="), so "ctrl-+" finds it.
            if (typed.size() == 1 && std::ispunct(static_cast<unsigned char>(typed[0])))
                key.key = typed;
            if (plain)
                key.text = typed;
        } else if (plain) {
            // Text with no key waiting, such as a second character from one press, becomes a
            // KeyDown of its own.
            self.events_.push_back(KeyDown{typed, typed, held, false});
        }
        self.key_waiting_for_text_ = false;
    });
    glfwSetWindowSizeCallback(window_, [](GLFWwindow* w, int width, int height) {
        auto& self = of(w);
        self.events_.push_back(Resized{{static_cast<float>(width), static_cast<float>(height)}});
        self.redraw_ = true;
    });
    glfwSetWindowRefreshCallback(window_, [](GLFWwindow* w) { of(w).redraw_ = true; });
    glfwSetWindowCloseCallback(window_, [](GLFWwindow* w) {
        // Takes back GLFW's close flag: the client decides, and the loop ends only through quit.
        glfwSetWindowShouldClose(w, GLFW_FALSE);
        of(w).events_.emplace_back(std::in_place_type<CloseRequested>);
    });
}

void GlfwWindow::dispatch_events() {
    key_waiting_for_text_ = false;
    // Moved out first, so events queued while a handler runs go to the next round and do not
    // disturb this loop. Events left over after a quit are dropped.
    auto events = std::move(events_);
    events_.clear();
    for (const auto& event : events) {
        if (quitting_)
            return;
        client_->on_event(event);
    }
}

void GlfwWindow::run_due_timers() {
    // Read once, so a task that keeps starting itself again with a delay waits for a later round
    // and cannot hold up the loop.
    auto now = Clock::now();
    while (!timers_.empty() && timers_.begin()->first <= now && !quitting_) {
        // Taken out of the map before it runs, since the task may start timers itself.
        auto task = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        task();
    }
}

void GlfwWindow::run_posted() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(posted_mutex_);
        // The tasks run after the lock is released, so one of them may call post without a
        // deadlock; what it posts runs in the next round.
        tasks.swap(posted_);
    }
    for (auto& task : tasks) {
        if (quitting_)
            return;
        task();
    }
}

void GlfwWindow::draw() {
    // Cleared before painting, so a redraw asked for during on_paint leads to another frame.
    redraw_ = false;
    int fb_w = 0, fb_h = 0;
    glfwGetFramebufferSize(window_, &fb_w, &fb_h);
    Size size = client_size();
    if (fb_w <= 0 || fb_h <= 0 || size.width <= 0 || size.height <= 0)
        return; // minimised
    glViewport(0, 0, fb_w, fb_h);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    painter_->begin_frame(size);
    client_->on_paint(*painter_, size);
    // The painter lays out in window units and scales to pixels here: a framebuffer 1600 wide for
    // a window 800 wide gives a factor of 2.
    painter_->end_frame({static_cast<float>(fb_w), static_cast<float>(fb_h)});
    glfwSwapBuffers(window_);
    if (painter_->wants_another_frame())
        redraw_ = true;
}

int GlfwWindow::run(WindowClient& client) {
    client_ = &client;
    // A quit from before run is forgotten here; only one made during the loop ends it.
    quitting_ = false;
    redraw_ = true;
    while (!quitting_) {
        dispatch_events();
        run_posted();
        run_due_timers();
        if (quitting_)
            break;
        if (redraw_) {
            draw();
            continue; // what the frame asked for (another frame, tasks) is looked at first
        }
        if (timers_.empty()) {
            glfwWaitEvents();
        } else {
            auto wait = std::chrono::duration<double>(timers_.begin()->first - Clock::now());
            // GLFW takes no negative timeout, so a timer that has come due meanwhile only polls
            // and runs in the next round. One due in 250 ms waits at most 0.25 s.
            if (wait.count() > 0)
                glfwWaitEventsTimeout(wait.count());
            else
                glfwPollEvents();
        }
    }
    client_ = nullptr;
    return status_;
}

} // namespace

Result<std::unique_ptr<Window>> open_window(const WindowOptions& options) {
    return GlfwWindow::open(options);
}

} // namespace karv::gui
