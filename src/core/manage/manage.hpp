#pragma once
// Settings of WSL as a whole and of one distribution's registration: the sparse disk, the
// default distribution, shutting WSL down, and stopping everything so a disk is released.

#include "core/error.hpp"

#include <string_view>

namespace karv {

// Makes the distribution's disk sparse (or, with `enable` false, non-sparse again). Needs a
// registry record; stops everything first, since the disk must be detached.
Status set_sparse(std::string_view name, bool enable);
// Makes a registered distribution WSL's default one.
Status set_default_distribution(std::string_view name);
// Stops every distribution and the virtual machine they share.
Status shutdown_wsl();
// Terminates the distribution when it runs, then shuts WSL down so that its disk is detached
// from the shared virtual machine; a shutdown that wsl.exe reports as failed is an error, since
// the disk is then still attached.
Status stop_everything(std::string_view name);

} // namespace karv
