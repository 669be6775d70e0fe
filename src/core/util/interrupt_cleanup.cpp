#include "core/util/interrupt_cleanup.hpp"

#include "core/platform/interrupt.hpp"

#include <cstdlib>
#include <map>
#include <mutex>

namespace karv {

namespace {

struct Registry {
    std::mutex mutex;
    std::uint64_t next_id = 1;
    std::map<std::uint64_t, std::filesystem::path> paths;
    std::map<std::uint64_t, std::function<void()>> children;
};

Registry& registry() {
    static Registry r;
    return r;
}

void clean_up_and_exit() {
    auto& r = registry();
    {
        // Held to the end: no guard comes or goes, and no second interrupt runs this twice.
        r.mutex.lock();
        for (auto& [id, end] : r.children)
            end();
        for (auto& [id, path] : r.paths) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
    std::_Exit(interrupted_exit_status);
}

std::uint64_t add_entry(auto& map, auto value) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto id = r.next_id++;
    map.emplace(id, std::move(value));
    return id;
}

void remove_entry(auto& map, std::uint64_t id) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    map.erase(id);
}

} // namespace

// Only a path to remove changes what Ctrl+C does; until then it ends the program as it always
// did (a shell started by `connect` gets its own Ctrl+C either way).
RemoveOnInterrupt::RemoveOnInterrupt(std::filesystem::path path)
    : id_(add_entry(registry().paths, std::move(path))) {
    static std::once_flag installed;
    std::call_once(installed, [] { platform::on_interrupt(clean_up_and_exit); });
}

RemoveOnInterrupt::~RemoveOnInterrupt() {
    remove_entry(registry().paths, id_);
}

EndOnInterrupt::EndOnInterrupt(std::function<void()> end)
    : id_(add_entry(registry().children, std::move(end))) {}

EndOnInterrupt::~EndOnInterrupt() {
    remove_entry(registry().children, id_);
}

} // namespace karv
