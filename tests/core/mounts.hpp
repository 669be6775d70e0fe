#pragma once
// Mounts a test makes to name a folder a second time without a link, or to have a volume of its
// own.

#include <sys/mount.h>

#include <filesystem>
#include <vector>

namespace karv::test {

// Mounts made for one test, each taken away again when it ends (before the host's folder goes).
// Mounting needs root: without the right a mount fails, errno saying why, and the test skips.
class Mounts {
  public:
    Mounts() = default;
    Mounts(const Mounts&) = delete;
    Mounts& operator=(const Mounts&) = delete;
    ~Mounts() {
        for (auto at = points_.rbegin(); at != points_.rend(); ++at)
            ::umount2(at->c_str(), MNT_DETACH);
    }
    // `folder` a second time at `at`: another name for it, without a link.
    bool bind(const std::filesystem::path& folder, const std::filesystem::path& at) {
        return mount(folder.c_str(), at, nullptr, MS_BIND);
    }
    // A new, empty volume at `at`.
    bool volume(const std::filesystem::path& at) { return mount("karv-test", at, "tmpfs", 0); }

  private:
    std::vector<std::filesystem::path> points_;

    bool mount(const char* source, const std::filesystem::path& at, const char* type,
               unsigned long flags) {
        std::filesystem::create_directories(at);
        if (::mount(source, at.c_str(), type, flags, nullptr) != 0)
            return false;
        points_.push_back(at);
        return true;
    }
};

} // namespace karv::test
