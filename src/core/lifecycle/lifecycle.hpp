#pragma once
// Creating, starting, deleting and connecting to distributions. The wsl.exe runs that do the
// work share the program's console; progress goes through the report sink.

#include "core/error.hpp"

#include <cstdint>
#include <string_view>

namespace karv {

// Starts the distribution as root, makes the default user (uid 1000) its default and, for a
// distribution the program created, waits for cloud-init and checks that the seed took effect.
// Reports "{}: already running", or "{}: starting ..." (open line) and " done.".
Status start_distribution(std::string_view name);

// Downloads the image (once, into the cache), writes the cloud-init seed and imports a new
// WSL 2 distribution into the data folder; it is not started. The name must pass
// check_new_distro_name, and its folder must hold no disk (check_new_disk_folder). Reports
// "{}: importing WSL distribution ...".
Status create_distribution(std::string_view name);

// Unregisters the distribution and, once WSL no longer lists it, removes its data folder and
// seed when the program manages it (a seed of the user's own distribution stays); the cached
// image stays. A link inside the folder goes as a link: what it leads to stays. A data folder
// that holds another registered machine's disk, at any depth, stays too ("{}: kept {} — it holds
// the disk of {}"), and so does one that the registry could not be read whole for ("{}: kept {}
// — the WSL registry key could not be read to see whether it holds another machine's disk", or
// "… — the WSL registry record {key} could not be read to see whether it holds that machine's
// disk", naming the first such record; "a WSL registry record" when its name could not be
// listed). A record whose VhdFileName names no plain file counts as one not read.
// Reports "{}: not registered" (and succeeds) or "{}: removing WSL distribution".
Status delete_distribution(std::string_view name);

// An interactive login shell of the default user on the program's console, after creating the
// distribution when `create_first` and starting it when it is stopped. Returns when the shell
// ends; the shell's exit code is not looked at.
Status connect_distribution(std::string_view name, bool create_first);

// Waits for cloud-init inside the distribution, then tells whether uid 1000 is the default user.
Result<bool> seed_applied(std::string_view name);

// Writes DefaultUid of the distribution; the registry's error comes back as a Message error
// with the same text.
Status registry_call_text(std::string_view name, std::uint32_t uid);

} // namespace karv
