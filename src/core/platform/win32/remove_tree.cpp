#include "core/platform/remove_tree.hpp"

#include "core/platform/final_path.hpp"
#include "core/platform/full_path.hpp"
#include "core/text/ascii.hpp"
#include "core/text/path_text.hpp"

#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

namespace karv::platform {

namespace fs = std::filesystem;

namespace {

// The first failure of a removal that goes on past it.
struct Failure {
    DWORD code = 0;
    void note(DWORD failed) {
        if (code == 0)
            code = failed;
    }
    void note_unless(BOOL done) {
        if (!done)
            note(GetLastError());
    }
};

bool is_link(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool is_folder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A link goes as itself: RemoveDirectoryW removes a junction or a link to a folder and never
// looks into what it leads to, DeleteFileW removes a link to a file. (The library's remove_all
// takes a junction for a folder and empties its target.)
void remove_link(const fs::path& path, DWORD attributes, Failure& failure) {
    failure.note_unless(is_folder(attributes) ? RemoveDirectoryW(path.c_str())
                                              : DeleteFileW(path.c_str()));
}

// Whether the file system names the entry where the listing found it, in `folder` (its final
// path): a link it follows without calling it one opens elsewhere.
bool opens_as_itself(const fs::path& entry, const std::optional<fs::path>& folder) {
    if (!folder)
        return false;
    auto found = final_path(entry);
    return found &&
           text::lower(path_text(*found)) == text::lower(path_text(*folder / entry.filename()));
}

void remove_entry(const fs::path& path, DWORD attributes, const std::optional<fs::path>& folder,
                  Failure& failure);

// Everything in the folder. The entries are listed first and removed after, so that no removal
// changes the listing under way.
void remove_contents(const fs::path& folder, Failure& failure) {
    auto where = final_path(folder);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        failure.note(GetLastError());
        return;
    }
    std::vector<std::pair<fs::path, DWORD>> entries;
    do {
        std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.emplace_back(folder / found.cFileName, found.dwFileAttributes);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    for (const auto& [entry, attributes] : entries)
        remove_entry(entry, attributes, where, failure);
}

void remove_entry(const fs::path& path, DWORD attributes, const std::optional<fs::path>& folder,
                  Failure& failure) {
    if (is_link(attributes))
        return remove_link(path, attributes, failure);
    if (!opens_as_itself(path, folder))
        return failure.note(ERROR_CANT_ACCESS_FILE);
    if (is_folder(attributes)) {
        remove_contents(path, failure);
        failure.note_unless(RemoveDirectoryW(path.c_str()));
    } else {
        failure.note_unless(DeleteFileW(path.c_str()));
    }
}

} // namespace

Status remove_tree(const fs::path& path) {
    std::error_code ec;
    auto full = full_path(path, ec);
    if (ec)
        return io_error(ec.value());
    DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return success();
        return io_error(static_cast<int>(code));
    }
    Failure failure;
    remove_entry(full, attributes, final_path(full.parent_path()), failure);
    if (failure.code != 0)
        return io_error(static_cast<int>(failure.code));
    return success();
}

} // namespace karv::platform
