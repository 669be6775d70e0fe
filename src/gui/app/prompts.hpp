#pragma once
// The four flows that ask the system's chooser for a path, then queue a job or open the Restore
// dialog. A click never waits for the user; a cancelled or failed chooser changes nothing.

#include <filesystem>
#include <memory>
#include <string>

namespace karv::gui {

class Karv;

void on_export_click(const std::weak_ptr<Karv>& handle, std::string name);
void on_restore_click(const std::weak_ptr<Karv>& handle);
void on_move_disk_click(const std::weak_ptr<Karv>& handle, std::string name);
void on_mount_image_click(const std::weak_ptr<Karv>& handle);

// The name the Restore dialog proposes for an archive: its file name without the last
// extension ("a.b.tar" gives "a.b"); a name whose only dot leads, or without a dot, whole.
std::string restore_file_stem(const std::filesystem::path& file);

} // namespace karv::gui
