#include "cli/table.hpp"
#include "cli/text_width.hpp"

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

// The columns a terminal gives each character: two for East Asian wide and fullwidth ones and
// emoji, none for combining marks, zero-width characters and variation selectors.
TEST(DisplayWidth, CountsTheColumnsATerminalShows) {
    struct Case {
        const char* text;
        std::size_t width;
    };
    const Case cases[] = {
        {"abc", 3},
        {"Caf\u00e9", 4},                                  // é as one character
        {"Jose\u0301", 4},                                 // e and a combining acute accent
        {"\u042f\u0440\u043e\u0441\u043b\u0430\u0432", 7}, // Ярослав
        {"\u5c71\u7530", 4},                               // 山田
        {"\u65e5\u672c\u8a9e\u30c6\u30b9\u30c8", 12},      // 日本語テスト
        {"\u3041\u307f", 4},                               // ぁみ, Hiragana
        {"\ud55c\uad6d\uc5b4", 6},                         // 한국어, Hangul syllables
        {"\uac00", 2},                                     // 가, the first Hangul syllable
        {"\u4e00", 2},                                     // 一, the first unified ideograph
        {"\u4dbf\u4dc0", 3},                               // extension A's end, then ䷀ (narrow)
        {"\u3231", 2},                                     // ㈱, parenthesised ideograph stock
        {"\u3247\u3248", 3},                               // ㉇, then ㉈ (ambiguous: narrow)
        {"e\u0300", 1},                                    // è as e and a combining grave
        {"\uff21\uff42", 4},                               // Ａｂ, fullwidth forms
        {"\uff71", 1},                                     // ｱ, halfwidth Katakana
        {"\u3000", 2},                                     // ideographic space
        {"\uf900", 2},                                     // CJK compatibility ideograph
        {"\U00020000", 2},                                 // CJK extension B
        {"\U0001F600", 2},                                 // 😀
        {"\U0001F916", 2},                                 // 🤖
        {"\U0001F680", 2},                                 // 🚀
        {"\u2705", 2},                                     // ✅
        {"a\u200bb\u200cc\u200dd", 4},                     // zero-width space, non-joiner, joiner
        {"\u2764\ufe0f", 1},                               // a variation selector adds nothing
        {"\ufeff", 0},                                     // zero-width no-break space
        {"\u0483\u05b0\u064b\u0e31\u20dd\u302a\u3099\ufe20", 0}, // other combining blocks
        {"\u2500\u2550", 2},                                     // the rules' own characters
        {"\xff"
         "a",
         2}, // a stray byte is one column
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(display_width(c.text), c.width);
    }
}

TEST(DisplayWidth, CutsBetweenCharactersByColumns) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(split_by_width("\u65e5\u672c\u8a9e\u30c6\u30b9\u30c8", 5),
              (Pieces{"\u65e5\u672c", "\u8a9e\u30c6", "\u30b9\u30c8"}));
    EXPECT_EQ(split_by_width("ab\u5c71cd", 3), (Pieces{"ab", "\u5c71c", "d"}));
    // A combining mark stays with its letter; a wide character wider than the piece stands
    // alone rather than being cut.
    EXPECT_EQ(split_by_width("e\u0301x", 1), (Pieces{"e\u0301", "x"}));
    EXPECT_EQ(split_by_width("\U0001F600a", 1), (Pieces{"\U0001F600", "a"}));
}

TEST(ConsoleTable, RowsLineUpByDisplayWidth) {
    auto table = new_table({"Name", "Description"});
    add_table_row(table, {"\u5c71\u7530", "USB \u30b7\u30ea\u30a2\u30eb"}); // 山田, USB シリアル
    add_table_row(table, {"\u65e5\u672c\u8a9e\u30c6\u30b9\u30c8", "x"});    // 日本語テスト
    add_table_row(table, {"\U0001F600", "\U0001F916 bot"});                 // 😀, 🤖
    add_table_row(table, {"Jose\u0301", "Ca\u0301t"});
    // (12 + 2) + (12 + 2) + 1
    std::string thin = rule(kThin, 29);
    std::string expected = thin + "\n Name           Description  \n" + rule(kThick, 29) +
                           "\n \u5c71\u7530           USB \u30b7\u30ea\u30a2\u30eb \n" + thin +
                           "\n \u65e5\u672c\u8a9e\u30c6\u30b9\u30c8   x            \n" + thin +
                           "\n \U0001F600             \U0001F916 bot       \n" + thin +
                           "\n Jose\u0301           Ca\u0301t          \n" + thin;
    EXPECT_EQ(render_table(table), expected);
}

// Fitted to a terminal, wide text is cut between characters by columns: every line keeps the
// terminal's width and no character is lost or split.
TEST(ConsoleTable, FittingCutsWideTextByColumns) {
    auto table = new_table({"Bus", "Description"});
    add_table_row(table, {"1-4", "\u65e5\u672c\u8a9e\u30c6\u30b9\u30c8\u30c7\u30d0\u30a4\u30b9"});
    // 20 columns: "Bus" keeps 3, "Description" gets 20 - 3 - 5 = 12 and wraps.
    std::string expected = rule(kThin, 20) + "\n Bus   Description  \n" + rule(kThick, 20) +
                           "\n 1-4   \u65e5\u672c\u8a9e\u30c6\u30b9\u30c8 \n" +
                           "       \u30c7\u30d0\u30a4\u30b9     \n" + rule(kThin, 20);
    EXPECT_EQ(render_table(table, 20), expected);
    // An odd share cannot hold a wide character's two halves: the line ends a column early.
    auto odd = render_table(table, 19);
    EXPECT_NE(odd.find("\n 1-4   \u65e5\u672c\u8a9e\u30c6\u30b9  \n"), std::string::npos) << odd;
    // A column never narrows below its widest character, so no line grows past the others.
    auto narrow = new_table({"A", "B"});
    add_table_row(narrow, {"\u5c71\u7530", "\u5c71\u7530"});
    auto tight = render_table(narrow, 5);
    EXPECT_EQ(tight, rule(kThin, 9) + "\n A    B  \n" + rule(kThick, 9) + "\n \u5c71   \u5c71 \n" +
                         " \u7530   \u7530 \n" + rule(kThin, 9));
}

TEST(LabelBlock, AlignsValuesAfterTheLongestLabelByCharacters) {
    EXPECT_EQ(render_pairs({{"ab", "1"}, {"abcd", "2"}}), "ab    1\nabcd  2\n");
    EXPECT_EQ(render_pairs({{"\u00e9t\u00e9", "x"}, {"abcd", "y"}}),
              "\u00e9t\u00e9   x\nabcd  y\n");
    EXPECT_EQ(render_pairs({{"a", "value with  blanks "}}), "a  value with  blanks \n");
}

} // namespace
} // namespace karv::cli
