// karv.exe's tables on the console measure text as a terminal shows it: Han, kana and emoji take
// two columns and a combining accent none, so rows of such names still line up.

#include "registered_names.hpp"
#include "support/fake_host.hpp"
#include "win32_support.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karv {
namespace {

using WindowsWideNames = win32_test::RegisteredNames;

// Other tests may register machines of their own in the shared registry meanwhile, so the check
// is on the rows of these names: each row's state starts in the same column of the terminal.
TEST_F(WindowsWideNames, ListLinesUpWideCharactersAndCombiningMarks) {
    const std::string tag = win32_test::unique_name("w");
    struct Row {
        std::string name;
        std::size_t columns; // what the terminal shows of the name
    };
    const std::vector<Row> rows = {
        {tag + "\u5c71\u7530", tag.size() + 4},                          // 山田
        {tag + "\u65e5\u672c\u8a9e\u30c6\u30b9\u30c8", tag.size() + 12}, // 日本語テスト
        {tag + "\U0001F600", tag.size() + 2},                            // 😀
        {tag + "Jose\u0301", tag.size() + 4},                            // José
        {tag + "plain", tag.size() + 5},
    };
    for (const auto& row : rows)
        add(row.name);

    auto out = host.run_karv({"list"});
    ASSERT_EQ(out.exit_code, 0) << out.stderr_text;
    std::optional<std::size_t> state_column;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto at = out.stdout_text.find("\n " + row.name + " ");
        ASSERT_NE(at, std::string::npos) << out.stdout_text;
        std::string_view rest = std::string_view(out.stdout_text).substr(at + 2 + row.name.size());
        std::size_t columns = 1 + row.columns;
        if (rest.starts_with(" *")) { // the default machine's marker
            rest.remove_prefix(2);
            columns += 2;
        }
        auto blanks = rest.find_first_not_of(' ');
        ASSERT_NE(blanks, std::string_view::npos);
        EXPECT_TRUE(rest.substr(blanks).starts_with("Stopped ")) << out.stdout_text;
        columns += blanks;
        if (!state_column)
            state_column = columns;
        EXPECT_EQ(columns, *state_column) << out.stdout_text;
    }
}

} // namespace
} // namespace karv
