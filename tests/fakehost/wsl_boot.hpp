#pragma once
// Booting a simulated distribution: the state change and cloud-init's first boot, shared by every
// form that runs something inside a distribution (which starts a stopped one, as WSL does).
//
// Switch: cloud-init-fails (cloud-init ends in error and does not apply the seed).

#include "fakehost/wsl.hpp"

namespace fake::wsl {

// wsl.exe exits with 0xFFFFFFFF on its own errors.
inline constexpr int wsl_failure = -1;

// Marks the distribution running; on its first boot cloud-init reads
// %USERPROFILE%\.cloud-init\<name>.user-data and creates the users it names.
void boot(Distro& distro);

// The distribution to run a command in, booted and saved; none (after wsl.exe's error text)
// when it is not registered.
Distro* enter_distro(std::vector<Distro>& distros, const std::string& name);

// Matches the arguments against a pattern in which "*" stands for any one argument.
bool matches(const ToolArgs& args, std::initializer_list<const char*> pattern);

} // namespace fake::wsl
