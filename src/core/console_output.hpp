#pragma once
// The one way text reaches standard output or standard error: tables, report lines, error
// lines and the parser's texts. Whatever it holds from other programs and files is shown with
// its control characters made harmless (see text/console_safe.hpp).

#include <cstdio>
#include <string_view>

namespace karv {

// Writes the text to the stream and flushes it. A failed write (a closed pipe, a full disk)
// loses the text and is ignored: the command goes on to its own result.
void write_console(std::FILE* stream, std::string_view text);

} // namespace karv
