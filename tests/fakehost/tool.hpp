#pragma once
// The simulated Windows host: each tool registers itself under the name the system runs.

#include <string>
#include <vector>

namespace fake {

using ToolArgs = std::vector<std::string>;
using ToolFn = int (*)(const ToolArgs& args);

struct ToolRegistrar {
    ToolRegistrar(const char* name, ToolFn fn);
};

// Fails loudly on an argv no tool knows, so that a drift of the callers shows.
int unexpected(const char* tool, const ToolArgs& args);

} // namespace fake

#define FAKE_CONCAT_INNER(a, b) a##b
#define FAKE_CONCAT(a, b) FAKE_CONCAT_INNER(a, b)
#define FAKE_TOOL(name, fn) static ::fake::ToolRegistrar FAKE_CONCAT(fake_tool_, __LINE__)(name, fn)
