#include "core/process/failure_text.hpp"

#include <gtest/gtest.h>

namespace karv {
namespace {

struct FailureCase {
    const char* what;
    RunOutput out;
    std::string head;
    std::string tail;
};

TEST(FailureText, HeadAndTail) {
    const FailureCase cases[] = {
        {"nothing printed", {"", "", 3}, "exit code 3", ""},
        {"nothing printed, negative code", {"", "", -1073741819}, "exit code -1073741819", ""},
        {"white space only", {" \r\n\t", "  \n", 1}, "exit code 1", ""},
        {"blank stderr takes stdout",
         {"first\r\nsecond\r\n", "  \n", 1},
         "first",
         "first / second"},
        {"stderr wins", {"out", "err line\r\nmore", 1}, "err line", "err line / more"},
        {"text trimmed, first line kept as is", {"", "\nword  \nnext", 1}, "word  ", "word / next"},
        {"last three lines", {"x\ny\nz\nw\n", "", 1}, "x", "y / z / w"},
        {"blank line among the last three", {"a\nb\n\nc", "", 1}, "a", "b / c"},
        {"lines trimmed", {"  one  \r\n\t two\t\r\n", "", 1}, "one  ", "one / two"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_head(c.out), c.head) << c.what;
        EXPECT_EQ(error_tail(c.out), c.tail) << c.what;
    }
}

} // namespace
} // namespace karv
