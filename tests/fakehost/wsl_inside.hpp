#pragma once
// Commands that several of the simulated wsl.exe's forms run inside a distribution. Each starts
// a stopped distribution, as WSL does, and fails with wsl.exe's error for an unknown one.

#include <string>

namespace fake::wsl {

// `cat <path>`: the file's bytes, or cat's own error when the distribution has no such file.
int cat_file(const std::string& name, const std::string& path);

// `id -un <uid>`: the user's name, or id's own error when there is no such user.
int user_name(const std::string& name, const std::string& uid);

} // namespace fake::wsl
