#include "cli/table.hpp"

#include <gtest/gtest.h>

#include <string>

namespace karv::cli {
namespace {

std::string rule(const char* piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

const char* const kThin = "\u2500";
const char* const kThick = "\u2550";

TEST(ConsoleTable, OneRowIsFiveLinesOfEqualWidth) {
    auto table = new_table({"Name", "Port"});
    add_table_row(table, {"ab", "8080"});
    std::string expected = rule(kThin, 13) + "\n" + " Name   Port \n" + rule(kThick, 13) + "\n" +
                           " ab     8080 \n" + rule(kThin, 13);
    EXPECT_EQ(render_table(table), expected);
}

TEST(ConsoleTable, RulesStandBetweenRowsButNotAfterTheLast) {
    auto table = new_table({"Name", "Port"});
    add_table_row(table, {"ab", "8080"});
    add_table_row(table, {"cd", "22"});
    add_table_row(table, {"ef", "443"});
    std::string thin = rule(kThin, 13);
    std::string expected = thin + "\n Name   Port \n" + rule(kThick, 13) + "\n ab     8080 \n" +
                           thin + "\n cd     22   \n" + thin + "\n ef     443  \n" + thin;
    EXPECT_EQ(render_table(table), expected);
}

TEST(ConsoleTable, WideCellWidensItsColumnAndEveryRule) {
    auto table = new_table({"Name", "State"});
    add_table_row(table, {"a-much-longer-name", "Running"});
    // (18 + 2) + (7 + 2) + 1 separator
    std::string expected = rule(kThin, 30) + "\n Name                 State   \n" +
                           rule(kThick, 30) + "\n a-much-longer-name   Running \n" +
                           rule(kThin, 30);
    EXPECT_EQ(render_table(table), expected);
}

TEST(ConsoleTable, MeasuresCharactersNotBytes) {
    auto table = new_table({"Name", "X"});
    add_table_row(table, {"Caf\u00e9s", "1"});
    add_table_row(table, {"abcde", "2"});
    std::string rendered = render_table(table);
    EXPECT_NE(rendered.find("\n Caf\u00e9s   1 \n"), std::string::npos) << rendered;
    EXPECT_NE(rendered.find("\n abcde   2 \n"), std::string::npos) << rendered;
    EXPECT_EQ(rendered.substr(0, rule(kThin, 11).size() + 1), rule(kThin, 11) + "\n");
}

TEST(ConsoleTable, WithoutLimitLongCellsKeepTheLineLong) {
    std::string long_text(300, 'x');
    auto table = new_table({"A", "B"});
    add_table_row(table, {long_text, "y"});
    std::string rendered = render_table(table);
    EXPECT_NE(rendered.find(" " + long_text + "   y \n"), std::string::npos);
}

TEST(ConsoleTable, FittedToANarrowTerminalWrapsWithoutLosingText) {
    auto table = new_table({"Device", "Model"});
    add_table_row(table, {"\\\\.\\PHYSICALDRIVE1", "Samsung SSD 970 EVO Plus 1TB"});
    // 30 columns: the device path has no blank and is cut between characters, the model wraps
    // at blanks; every line stays exactly as wide as the terminal.
    std::string expected = rule(kThin, 30) + "\n" + " Device          Model        \n" +
                           rule(kThick, 30) + "\n" + " \\\\.\\PHYSICALD   Samsung SSD  \n" +
                           " RIVE1           970 EVO Plus \n" + "                 1TB          \n" +
                           rule(kThin, 30);
    EXPECT_EQ(render_table(table, 30), expected);
    // A table that fits is not touched by the limit.
    EXPECT_EQ(render_table(table, 200), render_table(table));
}

TEST(LabelBlock, AlignsValuesAfterTheLongestLabelByCharacters) {
    EXPECT_EQ(render_pairs({{"ab", "1"}, {"abcd", "2"}}), "ab    1\nabcd  2\n");
    EXPECT_EQ(render_pairs({{"\u00e9t\u00e9", "x"}, {"abcd", "y"}}),
              "\u00e9t\u00e9   x\nabcd  y\n");
    EXPECT_EQ(render_pairs({{"a", "value with  blanks "}}), "a  value with  blanks \n");
}

} // namespace
} // namespace karv::cli
