#pragma once
// Behaviour switches that change from one call to the next: the switch holds a comma-separated
// list of answers; the n-th call takes the n-th, the last one repeating. The count lives in the
// state folder as "<switch>.count".

#include <string>
#include <string_view>

namespace fake {

// The answer for this call, or `fallback` when the switch is off or empty.
std::string next_answer(std::string_view switch_name, std::string_view fallback);

} // namespace fake
