#pragma once
// The simulated wsl.exe's side of the Lxss registry key: what WSL writes there when it registers
// or unregisters a distribution, through the same stand-in store the program reads.

#include "fakehost/wsl.hpp"

namespace fake::wsl {

// A new subkey name in WSL's form: a GUID in braces.
std::string new_guid();

// Writes the distribution's subkey (DistributionName, BasePath, VhdFileName, Version, DefaultUid,
// Flags) and makes it the default when no default is set yet.
void write_lxss_record(const Distro& distro);
// Adds the distribution to `distros` as WSL registers one: the default when no other is, saved,
// and its subkey written unless `recorded` is false.
void register_distro(std::vector<Distro>& distros, Distro distro, bool recorded = true);
// Removes the subkey, and DefaultDistribution when it named it.
void remove_lxss_record(const Distro& distro);

} // namespace fake::wsl
