#pragma once
// Shrinking a distribution's disk (the file its record names) to what is used inside it: trim from
// inside, release the disk by shutting WSL down, then compact the file with administrator rights,
// by Optimize-VHD where that cmdlet exists and otherwise (or when it fails) by a diskpart script.

#include "core/error.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace karv {

// What one attempt of a method gives when it could be carried out to the end.
struct CompactOutcome {
    bool succeeded = false; // the elevated batch exited with 0
    std::string detail;     // the method's words about the attempt
};

Status compact_distribution(std::string_view name);

// One attempt with PowerShell's Optimize-VHD. An Error (elevation declined or impossible) ends
// the whole compaction.
Result<CompactOutcome> compact_with_optimize_vhd(const std::filesystem::path& disk);
// One attempt with a diskpart script; a failed elevation is a failed attempt, not an Error.
Result<CompactOutcome> compact_with_diskpart(const std::filesystem::path& disk);

// "Optimize-VHD -Path '<disk>' -Mode Full", every single quote of the path doubled so that
// PowerShell reads the path back unchanged.
std::string optimize_vhd_script(const std::filesystem::path& disk);
// The five lines of compact.txt, each ended by CR LF.
std::string diskpart_script(const std::filesystem::path& disk);

} // namespace karv
