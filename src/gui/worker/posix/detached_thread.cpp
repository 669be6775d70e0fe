#include "gui/worker/detached_thread.hpp"

#include <pthread.h>

#include <array>
#include <memory>

namespace karv::gui {

namespace {

struct Start {
    std::string name;
    std::function<void()> body;
};

void* thread_entry(void* raw) {
    std::unique_ptr<Start> start(static_cast<Start*>(raw));
    // Linux keeps at most 15 bytes of a thread's name.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    start->body();
    return nullptr;
}

} // namespace

Status start_detached_thread(std::string_view name, std::size_t stack_size,
                             std::function<void()> body) {
    pthread_attr_t attributes;
    if (int code = pthread_attr_init(&attributes))
        return io_error(code);
    int code = pthread_attr_setstacksize(&attributes, stack_size);
    if (code == 0)
        code = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto start = std::make_unique<Start>(Start{std::string(name), std::move(body)});
    pthread_t thread;
    if (code == 0)
        code = pthread_create(&thread, &attributes, thread_entry, start.get());
    pthread_attr_destroy(&attributes);
    if (code != 0)
        return io_error(code);
    start.release(); // the thread owns it now
    return success();
}

std::string current_thread_name() {
    std::array<char, 64> name{};
    if (pthread_getname_np(pthread_self(), name.data(), name.size()) != 0)
        return {};
    return name.data();
}

} // namespace karv::gui
