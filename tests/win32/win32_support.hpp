#pragma once
// Shared pieces of the Windows tests: the child program and scratch folders.

#include "core/util/temp_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace karv::win32_test {

// The child program of the process tests (see child/main.cpp for its steps).
inline std::string child_exe() {
    return KARV_WIN32_CHILD_EXE;
}

// A name no other test (or earlier run) uses, for registry keys and credentials.
inline std::string unique_name(const std::string& prefix) {
    std::random_device rd;
    return prefix + std::to_string(rd()) + std::to_string(rd());
}

// A fresh folder in the user's temporary folder, removed with the object.
inline TempDir scratch_dir() {
    auto dir = TempDir::create("karv-w32-");
    if (!dir.ok())
        ADD_FAILURE() << "scratch folder: " << dir.error().text();
    return std::move(dir).value();
}

} // namespace karv::win32_test
