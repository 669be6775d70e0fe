/*
 * Checks how a finished run's output and exit code become the short text of an error message. One
 * table drives three functions: a row holds a RunOutput, given as stdout, stderr and exit code,
 * and what error_head, error_tail and listing_failed must make of it.
 */
#include "core/process/failure_text.hpp"
#include "core/process/listing_failure.hpp"

#include <gtest/gtest.h>

namespace karv {
namespace {

struct FailureCase {
    const char* what;
    RunOutput out;
    std::string head;
    std::string tail;
    std::string listing; // what listing_failed quotes after "tool failed — "
};

TEST(FailureText, HeadTailAndListing) {
    const FailureCase cases[] = {
        {"nothing printed", {"", "", 3}, "exit code 3", "", "exit code 3"},
        {"nothing printed, negative code",
         {"", "", -1073741819},
         "exit code -1073741819",
         "",
         "exit code -1073741819"},
        {"nothing printed, exit code 0", {"", "", 0}, "exit code 0", "", "no output"},
        {"white space only", {" \r\n\t", "  \n", 1}, "exit code 1", "", "exit code 1"},
        {"blank stderr takes stdout",
         {"first\r\nsecond\r\n", "  \n", 1},
         "first",
         "first / second",
         "first second"},
        {"stderr wins",
         {"out", "err line\r\nmore", 1},
         "err line",
         "err line / more",
         "err line more"},
        // A tool that writes to both streams: its error output is quoted, whichever is longer.
        {"both streams, stderr quoted first",
         {"Name  State\r\nUbuntu Running\r\nDebian Stopped\r\n", "access denied\r\n", 1},
         "access denied",
         "access denied",
         "access denied"},
        {"text trimmed, first line kept as is",
         {"", "\nword  \nnext", 1},
         "word  ",
         "word / next",
         "word next"},
        {"last three lines", {"x\ny\nz\nw\n", "", 1}, "x", "y / z / w", "x y"},
        {"blank line among the last three", {"a\nb\n\nc", "", 1}, "a", "b / c", "a b"},
        {"lines trimmed", {"  one  \r\n\t two\t\r\n", "", 1}, "one  ", "one / two", "one two"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_head(c.out), c.head) << c.what;
        // Up to three last lines are joined, and a blank one uses up a place before it is dropped:
        // "a", "b", "", "c" gives "b / c", without "a".
        EXPECT_EQ(error_tail(c.out), c.tail) << c.what;
        // Quotes at most two lines, from the start: x, y, z, w gives "x y". A silent run with code
        // 0 reads "no output", where error_head still says "exit code 0".
        EXPECT_EQ(listing_failed("tool", c.out).text(), "tool failed — " + c.listing) << c.what;
    }
}

} // namespace
} // namespace karv
