/*
 * Compares the INI reader, the writer and the key functions with complete expected documents and
 * texts. The two builders below assemble expected documents, which the reading tests hold against
 * the result of parse_ini; texts that break a rule are held against the wording of the error. The
 * writing tests go the other way through ini_text and then read its output again, so a
 * disagreement between reader and writer shows. The comment and key tests put a change by
 * set_or_remove_key between reading and writing. Written lines end in CRLF unless the call passes
 * another line end as second argument.
 */
#include "core/config/ini.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace karv {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Relies on a new IniDocument already holding one section at index 0, the place of pairs that
// stand before the first header. Named sections follow from index 1, so for a text with [boot] and
// then [wsl2] the latter is sections[2].
IniDocument doc(std::vector<IniSection> named, Pairs unnamed = {}) {
    IniDocument d;
    d.sections[0].pairs = std::move(unnamed);
    for (auto& s : named)
        d.sections.push_back(std::move(s));
    return d;
}

// Sets the name and the pairs and leaves the remaining members at their defaults. A case that
// expects comments has to spell out IniSection itself, as the "a b" case does.
IniSection section(std::string name, Pairs pairs) {
    return IniSection{std::move(name), std::move(pairs)};
}

TEST(IniRead, DocumentsAsTheReaderTakesThem) {
    // Blanks around keys, values and section names go, but a " ; " inside a value is part of it.
    // Quotes come off only as a matching pair around the whole value: "a b" loses them, while "a'
    // and a"b" keep theirs. \x takes four hex digits, so \x0041 is A, and a letter without a
    // meaning of its own stands for itself, so \q is q. A key runs on to its separator even across
    // a line end, which makes "long\nkey" one key. Repeated sections and keys stay separate
    // entries in their order.
    struct Case {
        const char* text;
        IniDocument expected;
    } cases[] = {
        {"", IniDocument{}},
        {"top=1\r\n\r\n[wsl2]\nmemory = 4GB \n  processors:2\n",
         doc({section("wsl2", {{"memory", "4GB"}, {"processors", "2"}})}, {{"top", "1"}})},
        {"; note\n# note\n[ a b ]\nk=v ; kept # too\n",
         doc({IniSection{"a b", {{"k", "v ; kept # too"}}, {"; note", "# note"}, {}}})},
        {"[s]\n[s]\nk=1\n", doc({section("s", {}), section("s", {{"k", "1"}})})},
        {"q=\"a b\"\nr='x'\nopen=\"a\nmixed=\"a'\nin=a\"b\"\n",
         doc({}, {{"q", "a b"}, {"r", "x"}, {"open", "\"a"}, {"mixed", "\"a'"}, {"in", "a\"b\""}})},
        {"p=C:\\\\Users\\\\me\nx=\\x0041\\t\\q\nesc=\\\"a\\\"\n",
         doc({}, {{"p", "C:\\Users\\me"}, {"x", "A\tq"}, {"esc", "\"a\""}})},
        {"long\nkey=1", doc({}, {{"long\nkey", "1"}})},
        // A value ends with its line, a trailing backslash included.
        {"k=a\\\nj=b\n", doc({}, {{"k", "a\\"}, {"j", "b"}})},
        {"k=a\\\\\nj=b\n", doc({}, {{"k", "a\\"}, {"j", "b"}})},
        {"k=", doc({}, {{"k", ""}})},
        {"k=1\nk=2\n", doc({}, {{"k", "1"}, {"k", "2"}})},
    };
    for (const auto& c : cases) {
        auto parsed = parse_ini(c.text);
        // Ends the test at the first text that is refused, because the comparison below
        // dereferences the result. A mere difference lets the remaining cases run.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(IniRead, TextThatBreaksARuleGivesNoDocumentButTheFault) {
    struct Case {
        const char* text;
        const char* fault;
    } cases[] = {
        {"k=1\rj=2\n", "line 1: a carriage return without a line feed after it"},
        {"k=1\nj=2\r", "line 2: a carriage return without a line feed after it"},
        {"k=1\n  ; indented\n", "line 2: a comment that does not start in the first column"},
        {"[s] ; note\n", "line 1: a section header that does not end with \"]\""},
        {"[s\n", "line 1: a section header that does not end with \"]\""},
        {"[s] x\n", "line 1: a section header that does not end with \"]\""},
        {"=v\n", "line 1: no key before \"=\""},
        {" :v\n", "line 1: no key before \":\""},
        {"a=1\nno separator\n\n", "line 2: a key without \"=\" or \":\" after it"},
        {"k=\\x00g1\n", "line 1: a backslash escape that is not valid"},
        {"k=\\xd800\n", "line 1: a backslash escape that is not valid"},
        // Without continuation lines the next line is a key of its own, and this one has no "=".
        {"k=a\\\n  b\n", "line 2: a key without \"=\" or \":\" after it"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_ini(c.text);
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.error().text(), c.fault) << c.text;
    }
}

TEST(IniWrite, SectionsPairsBlankLinesAndEscapes) {
    EXPECT_EQ(ini_text(IniDocument{}), "");
    EXPECT_EQ(ini_text(doc({section("wsl2", {{"memory", "8GB"}})}, {{"top", "1"}})),
              "top=1\r\n\r\n[wsl2]\r\nmemory=8GB\r\n");
    // A section without pairs gets no blank line before it; the next section with pairs does
    // when pairs came before.
    EXPECT_EQ(ini_text(doc({section("empty", {}), section("b", {{"k", "v"}})})),
              "[empty]\r\n[b]\r\nk=v\r\n");
    // The blank line before [b] depends on pairs written anywhere earlier, not on the section
    // directly above: [empty] has none, yet those of [a] count.
    EXPECT_EQ(ini_text(doc(
                  {section("a", {{"k", "v"}}), section("empty", {}), section("b", {{"k", "v"}})})),
              "[a]\r\nk=v\r\n[empty]\r\n\r\n[b]\r\nk=v\r\n");
    // The length 10 covers the characters from a to \b, and the NUL is appended separately because
    // a plain C string would end there. Control characters without a short escape become \x and
    // four digits, so 0x7f is written \x007f. Quotes, separators, comment signs and non-ASCII text
    // inside a value stay as they are.
    EXPECT_EQ(ini_text(doc({}, {{"k", std::string("a\\b\t\n\r\v\f\a\b", 10) + std::string(1, '\0') +
                                          "\x01\x7f \"=;#é"}})),
              "k=a\\\\b\\t\\n\\r\\v\\f\\a\\b\\0\\x0001\\x007f \"=;#é\r\n");
    EXPECT_EQ(ini_text(doc({section("s", {{"k", "v"}})}), "\n"), "[s]\nk=v\n");
}

TEST(IniWrite, WhatIsWrittenReadsBackTheSame) {
    // Picks values that would change if the writer left something unescaped: a leading tab would
    // be trimmed as a blank, and a final backslash stands right before the line end. The value
    // "a=b ; c" shows that the first separator alone splits a line, and the two wsl2 sections must
    // not be merged.
    IniDocument d = doc({section("wsl2", {{"kernelCommandLine", "a=b ; c"},
                                          {"swapFile", "C:\\temp\\swap.vhdx"},
                                          {"odd", std::string("\t\x01\v\f\x7f", 5)},
                                          {"back\\slash", "ends in \\"},
                                          {"next", "1"}}),
                         section("empty", {}), section("wsl2", {{"k", "v"}})},
                        {{"top", "1"}});
    auto back = parse_ini(ini_text(d));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, d);
    auto again = parse_ini(ini_text(*back));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, d);
    // Here the document survives but the text does not: the reader takes the quotes off and the
    // writer puts none back.
    EXPECT_EQ(ini_text(*parse_ini("q=\"quoted\"\n")), "q=quoted\r\n");
}

// The user's notes stay where they were among the sections and keys; blank lines are the
// writer's own, and the keys that change follow the writing rules.
TEST(IniComments, StayInTheirPlaceThroughAChange) {
    using Change = std::function<void(IniDocument&)>;
    const Change none = [](IniDocument&) {};
    // The lambda copies its arguments, because the Change is called later in the loop, when the
    // parameters of this call are gone. An empty value removes the key.
    auto set = [](std::string section, std::string key, std::optional<std::string> value) {
        return Change([=](IniDocument& d) { set_or_remove_key(d, section, key, value); });
    };
    // Comment lines directly above a header belong to that section, while a blank line between
    // them leaves them with the section before. That decides where a new key lands: swap goes
    // above "; experimental below", but below "#processors=2", which has no header after it.
    // Removing a key lets its neighbours close up without a comment passing another key: with the
    // three k gone, "# one" and "# two" still precede j=3, and "# three" and "# four" still follow
    // it.
    struct Case {
        const char* name;
        const char* text;
        Change change;
        const char* written;
    } cases[] = {
        {"only comments", "; one\n#two\n", none, "; one\r\n#two\r\n"},
        {"before, among and after the keys, blank lines the writer's own",
         "# top note\n\n[wsl2]\n; memory for builds\nmemory=4GB\n\n#swap=8GB\nprocessors=2\n"
         "# last\n",
         none,
         "# top note\r\n[wsl2]\r\n; memory for builds\r\nmemory=4GB\r\n#swap=8GB\r\n"
         "processors=2\r\n# last\r\n"},
        {"comments above a header go with it, after the blank line before it",
         "k=1\n# about a\n[a]\nx=1\n\n; about b\n;  still b  \n[b]\ny=2\n", none,
         "k=1\r\n\r\n# about a\r\n[a]\r\nx=1\r\n\r\n; about b\r\n;  still b  \r\n"
         "[b]\r\ny=2\r\n"},
        {"comments a blank line above a header stay with the keys above them",
         "[a]\nx=1\n; x for now\n\n[b]\ny=2\n# y too\n\n# about c\n[c]\nz=3\n", none,
         "[a]\r\nx=1\r\n; x for now\r\n\r\n[b]\r\ny=2\r\n# y too\r\n\r\n# about c\r\n[c]\r\n"
         "z=3\r\n"},
        {"a section without pairs keeps its comment and gets no blank line",
         "[a]\n# nothing yet\n[b]\n# b's\nk=v\n", none,
         "[a]\r\n# nothing yet\r\n[b]\r\n# b's\r\nk=v\r\n"},
        {"a changed key moves to the end; the comment above it stays",
         "[wsl2]\n# 4GB was too little\nmemory=4GB\n; two cores\nprocessors=2\n",
         set("wsl2", "memory", "8GB"),
         "[wsl2]\r\n# 4GB was too little\r\n; two cores\r\nprocessors=2\r\nmemory=8GB\r\n"},
        {"an added key comes after the section's last comment",
         "[wsl2]\nmemory=4GB\n#processors=2\n", set("wsl2", "processors", "4"),
         "[wsl2]\r\nmemory=4GB\r\n#processors=2\r\nprocessors=4\r\n"},
        {"an added key stays above the next section's comments",
         "[wsl2]\nmemory=4GB\n; experimental below\n[experimental]\nsparseVhd=true\n",
         set("wsl2", "swap", "0"),
         "[wsl2]\r\nmemory=4GB\r\nswap=0\r\n\r\n; experimental below\r\n[experimental]\r\n"
         "sparseVhd=true\r\n"},
        {"an added section comes after the last comment", "[boot]\nsystemd=true\n# end\n",
         set("wsl2", "memory", "8GB"),
         "[boot]\r\nsystemd=true\r\n# end\r\n\r\n[wsl2]\r\nmemory=8GB\r\n"},
        {"a removed key leaves its comments among the keys that remain",
         "[wsl2]\na=1\n# over memory\nmemory=4GB\n# over b\nb=2\n# under b\n",
         set("wsl2", "memory", std::nullopt),
         "[wsl2]\r\na=1\r\n# over memory\r\n# over b\r\nb=2\r\n# under b\r\n"},
        {"every value of a repeated key removed",
         "[s]\nk=1\n# one\nk=2\n# two\nj=3\n# three\nk=4\n# four\n", set("s", "k", std::nullopt),
         "[s]\r\n# one\r\n# two\r\nj=3\r\n# three\r\n# four\r\n"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_ini(c.text);
        ASSERT_TRUE(parsed) << c.name;
        c.change(*parsed);
        EXPECT_EQ(ini_text(*parsed), c.written) << c.name;
        // Reads the written text once more, since the writer has rearranged the blank lines and
        // these decide which section a comment belongs to. A comment that changed its owner would
        // show up here as a different text.
        auto again = parse_ini(ini_text(*parsed));
        ASSERT_TRUE(again) << c.name;
        EXPECT_EQ(ini_text(*again), c.written) << c.name << ": a second round changes nothing";
    }
    // Inside Linux the same lines end with a line feed alone.
    EXPECT_EQ(ini_text(*parse_ini("# boot\r\n[boot]\r\nsystemd=true\r\n"), "\n"),
              "# boot\n[boot]\nsystemd=true\n");
}

TEST(IniKeys, GetSetAndRemove) {
    IniDocument d = *parse_ini("[boot]\nmemory=1GB\n[wsl2]\nmemory=4GB\nprocessors=2\n");
    EXPECT_EQ(ini_get(d, "wsl2", "memory", "-"), "4GB");
    // The section name has to match as a whole: "wsl" does not find [wsl2], and the fallback comes
    // back.
    EXPECT_EQ(ini_get(d, "wsl", "memory", "-"), "-");

    // Setting removes the old pair and appends the new one, so memory ends up behind processors.
    set_or_remove_key(d, "wsl2", "memory", "8GB");
    EXPECT_EQ(d.sections[2].pairs, (Pairs{{"processors", "2"}, {"memory", "8GB"}}));
    set_or_remove_key(d, "wsl2", "processors", "2"); // moves to the end even when unchanged
    EXPECT_EQ(d.sections[2].pairs, (Pairs{{"memory", "8GB"}, {"processors", "2"}}));
    set_or_remove_key(d, "wsl2", "memory", std::nullopt);
    set_or_remove_key(d, "wsl2", "processors", std::nullopt);
    EXPECT_TRUE(d.sections[2].pairs.empty());
    EXPECT_EQ(d.sections.size(), 3u); // a section that becomes empty stays
    EXPECT_EQ(d.sections[1].pairs, (Pairs{{"memory", "1GB"}})); // another section's key stays

    IniDocument other = *parse_ini("[boot]\nsystemd=true\n");
    IniDocument unchanged = other;
    // Removing from a section that does not exist must not create it as a side effect; setting a
    // key, as below, does.
    set_or_remove_key(other, "wsl2", "memory", std::nullopt);
    EXPECT_EQ(other, unchanged);
    set_or_remove_key(other, "wsl2", "memory", "8GB");
    EXPECT_EQ(ini_text(other), "[boot]\r\nsystemd=true\r\n\r\n[wsl2]\r\nmemory=8GB\r\n");

    // As WSL reads it: a section in capitals is the section, and so is a key.
    IniDocument capitals = *parse_ini("[WSL2]\nNetworkingMode=mirrored\n");
    EXPECT_EQ(ini_get(capitals, "wsl2", "networkingMode", "nat"), "mirrored");
}

} // namespace
} // namespace karv
