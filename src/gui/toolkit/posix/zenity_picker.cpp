// The Linux stand-in for the system's file and folder choosers: zenity, run on a thread of its
// own so the UI thread never waits for the user; the answer comes back through Window::post.

#include "core/platform/process.hpp"
#include "gui/toolkit/path_picker.hpp"
#include "gui/toolkit/window.hpp"

#include <memory>
#include <mutex>
#include <thread>

namespace karv::gui {
namespace {

// The window the answers go to, forgotten when the picker goes away (the window outlives it).
struct AnswerRoute {
    // Guards the window pointer: a worker holds it from the null check until its post returns, so
    // the picker's destructor cannot clear the pointer in between.
    std::mutex mutex;
    Window* window = nullptr;
};

// Paths one per line, as zenity prints them with a line-feed separator.
std::vector<std::string> lines_of(const std::string& output) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // For "/a\n\n/b" this yields "/a" and "/b": the empty line is skipped, and a last line without
    // a line feed still counts.
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        if (end > start)
            lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Blocks until zenity exits, so it is only called on the worker thread that start() makes.
// Cancelling is an answer of its own, distinct from an error.
PathAnswer run_zenity(const std::vector<std::string>& argv) {
    platform::LaunchRequest request;
    request.argv = argv;
    request.stdio = platform::StdioMode::Pipes;
    auto launched = platform::launch(request);
    if (!launched.child) {
        if (launched.failure.not_found)
            return error_message("cannot show a file chooser: zenity is not installed");
        return error_message("cannot show a file chooser: " + launched.failure.text);
    }
    auto out = launched.child->take_stdout();
    auto err = launched.child->take_stderr();
    // zenity only writes to standard error for GTK warnings; draining it keeps the pipe from
    // filling while we read the answer.
    std::string error_text;
    std::thread error_reader([&] {
        char buffer[4096];
        while (true) {
            auto n = err.read(buffer, sizeof buffer);
            // A failed read ends the loop just as end of file does; whatever arrived before it is
            // kept.
            if (!n || *n == 0)
                break;
            error_text.append(buffer, *n);
        }
    });
    std::string output;
    char buffer[4096];
    while (true) {
        auto n = out.read(buffer, sizeof buffer);
        if (!n || *n == 0)
            break;
        output.append(buffer, *n);
    }
    // Must come before every return below and before error_text is read: the thread writes to that
    // string, and destroying a thread still joinable would terminate the program.
    error_reader.join();
    auto status = launched.child->wait();
    if (!status)
        return status.error();
    // zenity exits with 1 when the user cancels or closes the dialog.
    if (*status == 1)
        return PickCancelled{};
    if (*status != 0) {
        std::string why = "zenity ended with status " + std::to_string(*status);
        auto last = lines_of(error_text);
        if (!last.empty())
            why += ": " + last.back();
        return error_message(why);
    }
    auto paths = lines_of(output);
    if (paths.empty())
        return PickCancelled{};
    return paths;
}

class ZenityPicker : public PathPicker {
  public:
    explicit ZenityPicker(Window& window) : route_(std::make_shared<AnswerRoute>()) {
        route_->window = &window;
    }
    ~ZenityPicker() override {
        // Waits for a post in progress. A worker that finishes later finds null and drops its
        // answer, so on_answer is then not called; an open dialog is not closed from here.
        std::lock_guard lock(route_->mutex);
        route_->window = nullptr;
    }

    void pick_open(const OpenPathRequest& request,
                   std::function<void(PathAnswer)> on_answer) override {
        std::vector<std::string> argv = {"zenity", "--file-selection"};
        if (request.directories && !request.files)
            argv.push_back("--directory");
        if (request.multiple) {
            argv.push_back("--multiple");
            // A real line feed, passed without a shell, replaces zenity's default "|" so that
            // lines_of can split the paths.
            argv.push_back("--separator=\n");
        }
        if (request.prompt)
            argv.push_back("--title=" + *request.prompt);
        start(std::move(argv), std::move(on_answer));
    }

    void pick_save(const SavePathRequest& request,
                   std::function<void(PathAnswer)> on_answer) override {
        std::vector<std::string> argv = {"zenity", "--file-selection", "--save"};
        // The "." also keeps back() valid on the next line. Folder "/tmp" and name "a.txt" give
        // "/tmp/a.txt"; an empty folder gives "./a.txt".
        std::string start_at = request.start_folder.empty() ? "." : request.start_folder;
        if (start_at.back() != '/')
            start_at += '/';
        argv.push_back("--filename=" + start_at + request.suggested_name);
        start(std::move(argv), std::move(on_answer));
    }

  private:
    void start(std::vector<std::string> argv, std::function<void(PathAnswer)> on_answer) {
        // The detached thread owns all it uses: its copy of the shared route keeps the mutex alive
        // after the picker is gone. It never touches the picker itself.
        std::thread([route = route_, argv = std::move(argv),
                     on_answer = std::move(on_answer)]() mutable {
            PathAnswer answer = run_zenity(argv);
            std::lock_guard lock(route->mutex);
            if (route->window)
                route->window->post(
                    [answer = std::move(answer), on_answer = std::move(on_answer)]() mutable {
                        on_answer(std::move(answer));
                    });
        }).detach();
    }

    std::shared_ptr<AnswerRoute> route_;
};

} // namespace

std::unique_ptr<PathPicker> system_path_picker(Window& window) {
    return std::make_unique<ZenityPicker>(window);
}

} // namespace karv::gui
