#pragma once
// A tool that only lists something and fails, dies or answers what cannot be read: its failure
// is an error naming the call and quoting the tool, never an empty list that would tell the user
// (and the operations that act on the list) that nothing is there.

#include "core/error.hpp"
#include "core/process/runner.hpp"

#include <string_view>

namespace karv {

// "{call} failed — {the tool's first two non-blank lines}": its error output, else its output;
// "exit code N" (or "no output" after exit code 0) when it wrote nothing.
Error listing_failed(std::string_view call, const RunOutput& run);
// Output that did not decode holds U+FFFD, which no listing of these tools writes.
bool decoded_cleanly(std::string_view text);
// The tool ended with exit code 0 and its output decoded: an answer a listing can be read from.
bool listing_answered(const RunOutput& run);

} // namespace karv
