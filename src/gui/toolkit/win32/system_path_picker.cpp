// The shell's file dialogs. Each runs modal to the window on a thread of its own (with its own
// COM apartment), so the window keeps drawing while the user chooses; the answer reaches the UI
// thread through the window's task queue.

#include "gui/toolkit/path_picker.hpp"

#include "core/platform/win32/text.hpp"
#include "gui/toolkit/win32/hresult_error.hpp"
#include "gui/toolkit/win32/win32_window.hpp"

#include <windows.h>

#include <shobjidl.h>

#include <thread>

namespace karv::gui::win32 {

namespace {

using platform::win32::narrow;
using platform::win32::widen;

// COM for the calling thread, for as long as the object lives.
class ComApartment {
  public:
    ComApartment()
        : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    // Each successful CoInitializeEx, S_FALSE included, needs one CoUninitialize on the same
    // thread; a failed one must have none.
    ~ComApartment() {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    HRESULT result() const { return result_; }

  private:
    HRESULT result_;
};

// Closing the dialog without a choice comes back as a failure code, so this has to be tested
// before FAILED, or a cancel would be reported as an error.
bool cancelled(HRESULT hr) {
    return hr == HRESULT_FROM_WIN32(ERROR_CANCELLED);
}

// The shell allocates the path and leaves it to the caller, so it is copied into a string first
// and then freed with CoTaskMemFree.
Result<std::string> file_system_path(IShellItem& item) {
    wchar_t* path = nullptr;
    HRESULT hr = item.GetDisplayName(SIGDN_FILESYSPATH, &path);
    if (FAILED(hr))
        return hresult_error(hr, "reading the chosen path");
    std::string text = narrow(path);
    CoTaskMemFree(path);
    return text;
}

PathAnswer show_open(HWND owner, const OpenPathRequest& request) {
    // Declared first so that it is destroyed last: the dialog and its items must be released while
    // COM is still running on this thread.
    ComApartment com;
    if (FAILED(com.result()))
        return hresult_error(com.result(), "starting COM for the file dialog");
    ComPtr<IFileOpenDialog> dialog;
    HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&dialog));
    if (FAILED(hr))
        return hresult_error(hr, "opening the file dialog");
    // SetOptions replaces the whole set, so the dialog's defaults are read first and added to.
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // The current directory belongs to the whole process, and full_path resolves relative folders
    // against it, so the dialog is told not to change it.
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST;
    // The dialog picks either files or folders: a request for folders alone picks folders.
    if (request.directories && !request.files)
        options |= FOS_PICKFOLDERS;
    else
        options |= FOS_FILEMUSTEXIST;
    if (request.multiple)
        options |= FOS_ALLOWMULTISELECT;
    dialog->SetOptions(options);
    if (request.prompt)
        dialog->SetOkButtonLabel(widen(*request.prompt).c_str());

    // Blocks until the user closes the dialog.
    hr = dialog->Show(owner);
    if (cancelled(hr))
        return PickCancelled{};
    if (FAILED(hr))
        return hresult_error(hr, "showing the file dialog");
    ComPtr<IShellItemArray> items;
    hr = dialog->GetResults(&items);
    if (FAILED(hr))
        return hresult_error(hr, "reading the chosen files");
    DWORD count = 0;
    items->GetCount(&count);
    std::vector<std::string> paths;
    // An item that cannot be fetched is skipped, but one whose path cannot be read fails the whole
    // answer.
    for (DWORD i = 0; i < count; ++i) {
        ComPtr<IShellItem> item;
        if (FAILED(items->GetItemAt(i, &item)))
            continue;
        auto path = file_system_path(*item.Get());
        if (!path.ok())
            return std::move(path).error();
        paths.push_back(std::move(path).value());
    }
    return paths;
}

// The folder as a full path: the shell parses nothing relative.
std::wstring full_path(const std::wstring& path) {
    // With no buffer the call returns the length including the terminating null, and with one it
    // returns the length without it. For "C:\a" that is 5 and then 4, so the resize below cuts off
    // the null. If the first call fails, the path goes back as it came.
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    DWORD written = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    full.resize(written);
    return full;
}

PathAnswer show_save(HWND owner, const SavePathRequest& request) {
    ComApartment com;
    if (FAILED(com.result()))
        return hresult_error(com.result(), "starting COM for the file dialog");
    ComPtr<IFileSaveDialog> dialog;
    HRESULT hr = CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&dialog));
    if (FAILED(hr))
        return hresult_error(hr, "opening the save dialog");
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // With the overwrite prompt the dialog itself asks the user before it accepts a file that
    // exists.
    dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR | FOS_OVERWRITEPROMPT);
    if (!request.start_folder.empty()) {
        ComPtr<IShellItem> folder;
        std::wstring path = full_path(widen(request.start_folder));
        // A start folder the shell cannot resolve is no error: the dialog opens where it would
        // have without one.
        if (SUCCEEDED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&folder))))
            dialog->SetFolder(folder.Get());
    }
    if (!request.suggested_name.empty())
        dialog->SetFileName(widen(request.suggested_name).c_str());

    hr = dialog->Show(owner);
    if (cancelled(hr))
        return PickCancelled{};
    if (FAILED(hr))
        return hresult_error(hr, "showing the save dialog");
    ComPtr<IShellItem> item;
    hr = dialog->GetResult(&item);
    if (FAILED(hr))
        return hresult_error(hr, "reading the chosen file");
    auto path = file_system_path(*item.Get());
    if (!path.ok())
        return std::move(path).error();
    // A list of one, so that saving and opening share the same answer type.
    return std::vector<std::string>{std::move(path).value()};
}

// Starts a detached thread for each request and returns at once. The owner handle and the request
// are copied into the thread, because the caller's request may be gone before the dialog has read
// it.
class ShellPathPicker final : public PathPicker {
  public:
    explicit ShellPathPicker(Window& window) : window_(window) {
        // Another kind of Window leaves both members null: its dialogs have no owner, and their
        // answers go through Window::post.
        if (auto* native = dynamic_cast<Win32Window*>(&window)) {
            owner_ = native->handle();
            tasks_ = native->tasks();
        }
    }

    void pick_open(const OpenPathRequest& request,
                   std::function<void(PathAnswer)> on_answer) override {
        answer_later([owner = owner_, request] { return show_open(owner, request); },
                     std::move(on_answer));
    }

    void pick_save(const SavePathRequest& request,
                   std::function<void(PathAnswer)> on_answer) override {
        answer_later([owner = owner_, request] { return show_save(owner, request); },
                     std::move(on_answer));
    }

  private:
    // Runs `show` on a new thread and passes its answer to on_answer in a task, so the callback
    // runs where the window runs its tasks and not on the dialog's thread.
    template <typename Show>
    void answer_later(Show show, std::function<void(PathAnswer)> on_answer) {
        // The thread holds the window's task queue, never the window: an answer that comes
        // after the window closed is dropped with the queue.
        std::thread([show, on_answer = std::move(on_answer), tasks = tasks_,
                     window = tasks_ ? nullptr : &window_]() mutable {
            // The dialog runs inside this capture list: show() holds the worker thread until the
            // user is done, and the finished answer moves into the task. TaskQueue::push takes a
            // std::function, which needs a copyable callable, so the captures must stay copyable.
            auto deliver = [on_answer = std::move(on_answer), answer = show()]() mutable {
                on_answer(std::move(answer));
            };
            // Without a queue the thread uses the window directly, and the window must then
            // outlive the dialog.
            if (tasks)
                tasks->push(std::move(deliver));
            else
                window->post(std::move(deliver));
        }).detach();
    }

    Window& window_;
    HWND owner_ = nullptr;
    // Shared with the threads, which keep the queue alive after the picker and the window are
    // gone.
    std::shared_ptr<TaskQueue> tasks_;
};

} // namespace

} // namespace karv::gui::win32

namespace karv::gui {

std::unique_ptr<PathPicker> system_path_picker(Window& window) {
    return std::make_unique<win32::ShellPathPicker>(window);
}

} // namespace karv::gui
