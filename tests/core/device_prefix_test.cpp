#include "core/text/device_prefix.hpp"

#include <gtest/gtest.h>

namespace karv::text {
namespace {

TEST(DevicePrefix, IsReadAsWindowsReadsItBeforeADriveOrAShare) {
    const struct {
        const char* typed;
        const char* read;
    } cases[] = {
        {"\\\\?\\C:\\Users\\me\\WSL", "C:\\Users\\me\\WSL"},
        {"\\\\.\\C:\\Users\\me\\WSL", "C:\\Users\\me\\WSL"},
        {"\\??\\C:\\Users\\me\\WSL", "C:\\Users\\me\\WSL"},
        {"//?/d:/wsl", "d:/wsl"},
        {"\\\\.\\Z:\\", "Z:\\"},
        {"\\\\?\\UNC\\server\\share\\wsl", "\\\\server\\share\\wsl"},
        {"\\\\?\\unc\\server\\share", "\\\\server\\share"},
        {"\\??\\UNC\\server\\share", "\\\\server\\share"},
        // Devices and volumes are no folders on a drive: they stay as typed.
        {"\\\\.\\PHYSICALDRIVE1", "\\\\.\\PHYSICALDRIVE1"},
        {"\\\\?\\C:", "\\\\?\\C:"},
        {"\\\\?\\Volume{0a1b}\\wsl", "\\\\?\\Volume{0a1b}\\wsl"},
        {"\\\\?\\UNCLE\\x", "\\\\?\\UNCLE\\x"},
        {"/??/C:/x", "/??/C:/x"},
        // Anything else is a path of its own.
        {"C:\\Users\\me", "C:\\Users\\me"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"backups\\dev.tar", "backups\\dev.tar"},
        {"\\\\?", "\\\\?"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(without_device_prefix(c.typed), c.read) << c.typed;
}

} // namespace
} // namespace karv::text
