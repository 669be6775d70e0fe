#pragma once
// Working folders that live only as long as one operation: created in the user's temporary
// folder under a prefix and six random letters or digits, removed with everything in them when
// the owner goes (a failure to remove is ignored).

#include "core/error.hpp"

#include <filesystem>
#include <string_view>

namespace karv {

class TempDir {
  public:
    // Creates "<prefix>XXXXXX" in the user's temporary folder (the one Windows names for the
    // user's temporary files; TMPDIR on Linux); another random name is taken
    // when one exists. The error is the Io error of the folder creation.
    static Result<TempDir> create(std::string_view prefix);
    // The same inside the given folder (which must exist).
    static Result<TempDir> create_in(const std::filesystem::path& parent, std::string_view prefix);

    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&& other) noexcept;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }
    // Removes the folder now; later calls and the destructor do nothing.
    void remove();

  private:
    explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

} // namespace karv
