/*
 * Fixes what a command line turns into: a ParseExit with text, stream and status, or a Cli that
 * holds one Command. Most cases are rows of words; parse() puts the program name in front and
 * calls parse_arguments, and the table loops compare the outcome with the row, using join() to
 * name a row that fails. Exits are matched by a piece of their text, parsed commands by equality
 * of the whole value. Help layout is checked against full texts or through has_row. The last tests
 * cover is_valid_utf8 and the conversions to and from UTF-16.
 */
#include "cli/grammar.hpp"
#include "cli/parse.hpp"
#include "cli/path_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karv::cli {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of ParseExit. Inside the unnamed namespace below it would not be found, and a failed comparison
// would no longer show status, stream and text in readable form.
void PrintTo(const ParseExit& exit, std::ostream* os) {
    *os << "status " << exit.status << (exit.to_stderr ? " on stderr: " : " on stdout: ")
        << exit.text;
}

namespace {

using Args = std::vector<std::string>;
using C = Command;

// Takes the words by value because it inserts the program name at the front; the rows of the
// tables stay as written and can still be printed by join() after the call.
ParseOutcome parse(Args args) {
    args.insert(args.begin(), "karv");
    return parse_arguments(args);
}

// A help row: two blanks, the label, at least two blanks, the description, the line end.
bool has_row(const std::string& help, const std::string& label, const std::string& text) {
    std::size_t at = 0;
    // The match begins with the line end before the row, so a label inside a description does not
    // count, nor would a row on the very first line of the text.
    while ((at = help.find("\n  " + label + "  ", at)) != std::string::npos) {
        // `at` stands on the line end, so 3 covers it and the two blanks, and the search starts
        // right behind the label. Skipping all blanks from there makes the check independent of
        // the column width.
        std::size_t value = help.find_first_not_of(' ', at + 3 + label.size());
        // Comparing one character more than the text takes in the line end, so a description that
        // merely begins with the text is refused: "Print help" does not match "Print help (see
        // more with '--help')".
        if (help.compare(value, text.size() + 1, text + "\n") == 0)
            return true;
        // Without this step the next find would return the same row again and the loop would not
        // end.
        ++at;
    }
    return false;
}

// Brackets show where each word begins and ends, which matters for words with blanks: the row with
// " 5" prints as "[mount] [d] [-p] [ 5]".
std::string join(const Args& args) {
    std::string out;
    for (const auto& a : args)
        out += (out.empty() ? "" : " ") + ("[" + a + "]");
    return out;
}

// ---- outcomes that end the run inside the parse -------------------------------------------

struct ExitCase {
    Args args;
    // 0 where help or the version was asked for, 2 for a usage error, which includes a bare group
    // command that prints its help.
    int status;
    bool to_stderr;
    std::string contains; // a piece of the text that tells the outcome apart
};

TEST(ParseExit, StatusStreamAndTextOfEveryKindOfOutcome) {
    // Position decides how a dash word is read. In `stop -1` a name is due, so -1 is refused as an
    // option; in `mount d -p -1` the option is waiting for its value, so -1 is taken and then
    // fails as a number. `connect -n -1` belongs to the first kind, since -n is a flag and takes
    // no value. After `--` a word is plain, yet `list -- -x` still fails because list accepts no
    // words. 4294967296 is 2^32, one more than the largest number allowed.
    const ExitCase cases[] = {
        // Bare invocation: the top-level help, as a usage error.
        {{}, 2, true, "Usage: karv <COMMAND>\n\nCommands:\n  create "},
        {{"-h"}, 0, false, "Usage: karv <COMMAND>\n\nCommands:\n  create "},
        {{"--help"}, 0, false, "  -V, --version  Print version\n"},
        {{"list", "--help"}, 0, false, "List WSL distributions\n\nUsage: karv list\n"},
        {{"connect", "-h"}, 0, false, "Usage: karv connect [OPTIONS] <NAME>"},
        {{"info", "--help"}, 0, false, "Usage: karv info <NAME>"},
        {{"forward", "--help"}, 0, false, "Usage: karv forward <COMMAND>"},
        // Group commands with nothing after them: their help, as a usage error.
        {{"forward"}, 2, true, "Usage: karv forward <COMMAND>\n\nCommands:\n  list "},
        {{"usb"}, 2, true, "Usage: karv usb <COMMAND>\n\nCommands:\n  list "},
        {{"task"}, 2, true, "Usage: karv task <COMMAND>\n\nCommands:\n  list "},
        // There is no help subcommand at any level, and -V only at the top.
        {{"help"}, 2, true, "error: unrecognized subcommand 'help'"},
        {{"forward", "help"}, 2, true, "error: unrecognized subcommand 'help'"},
        {{"task", "help"}, 2, true, "Usage: karv task <COMMAND>"},
        {{"list", "help"}, 2, true, "error: unexpected argument 'help' found"},
        {{"list", "-V"}, 2, true, "error: unexpected argument '-V' found"},
        {{"connect", "dev", "--version"}, 2, true, "unexpected argument '--version'"},
        {{"bogus"}, 2, true, "unrecognized subcommand 'bogus'"},
        {{"-x"}, 2, true, "unexpected argument '-x' found"},
        // Missing and surplus words.
        {{"connect"}, 2, true, "required arguments were not provided:\n  <NAME>"},
        {{"connect", "--new"}, 2, true, "required arguments were not provided:\n  <NAME>"},
        {{"export", "dev"}, 2, true, "required arguments were not provided:\n  <FILE>"},
        {{"info", "a", "b"}, 2, true, "unexpected argument 'b' found"},
        {{"gui", "x"}, 2, true, "unexpected argument 'x' found"},
        {{"shutdown", "now"}, 2, true, "unexpected argument 'now'"},
        {{"task", "add", "l", "dev", "cmd", "extra"}, 2, true, "unexpected argument 'extra'"},
        {{"task", "remove", "l", "dev"}, 2, true, "unexpected argument 'dev'"},
        {{"forward", "add", "dev"}, 2, true, "<PORT>"},
        {{"forward", "list", "list"}, 2, true, "unexpected argument 'list'"},
        {{"create", "-x"}, 2, true, "unexpected argument '-x' found"},
        // A word that begins with a dash is an option wherever a name or path stands, also
        // when it reads as a negative number.
        {{"stop", "-1"}, 2, true, "error: unexpected argument '-1' found"},
        {{"delete", "dev", "-1"}, 2, true, "error: unexpected argument '-1' found"},
        {{"info", "-12"}, 2, true, "error: unexpected argument '-12' found"},
        {{"connect", "-n", "-1"}, 2, true, "error: unexpected argument '-1' found"},
        {{"move", "dev", "-2"}, 2, true, "error: unexpected argument '-2' found"},
        {{"forward", "add", "dev", "-80"}, 2, true, "error: unexpected argument '-80' found"},
        {{"task", "add", "l", "dev", "-1"}, 2, true, "error: unexpected argument '-1' found"},
        // Words the parser reports appear as typed.
        {{"[x]"}, 2, true, "error: unrecognized subcommand '[x]'\n"},
        {{"info", "a", "[b,c]"}, 2, true, "error: unexpected argument '[b,c]' found\n"},
        {{"list", "--", "-x"}, 2, true, "error: unexpected argument '-x' found\n"},
        {{"mount", "d", "--filesystem", "ext4"}, 2, true, "unexpected argument '--filesystem'"},
        {{"open", "dev", "/etc", "x"}, 2, true, "unexpected argument 'x'"},
        // Options without their value, options twice, values given to flags.
        {{"mount", "d", "-p"}, 2, true, "a value is required for '--partition <PARTITION>'"},
        {{"mount", "d", "--name"}, 2, true, "a value is required for '--name <NAME>'"},
        {{"vm", "--memory", "1", "--memory", "2"}, 2, true, "cannot be used multiple times"},
        {{"connect", "--new=true", "dev"}, 2, true, "unexpected value for '--new'"},
        {{"export", "dev", "f", "--vhd=false"}, 2, true, "unexpected value for '--vhd'"},
        // Numbers: decimal from 0 to 4294967295 and nothing else.
        {{"mount", "d", "-p", "4294967296"}, 2, true, "invalid value '4294967296'"},
        {{"mount", "d", "-p", "-1"}, 2, true, "invalid value '-1'"},
        {{"mount", "d", "-p", "99999999999999999999999"}, 2, true, "invalid value"},
        {{"mount", "d", "-p", "0x10"}, 2, true, "invalid value '0x10'"},
        {{"mount", "d", "-p", "1e3"}, 2, true, "invalid value '1e3'"},
        {{"mount", "d", "-p", " 5"}, 2, true, "invalid value ' 5'"},
        {{"mount", "d", "-p", ""}, 2, true, "invalid value ''"},
        {{"vm", "--processors", "4294967296"}, 2, true, "for '--processors <PROCESSORS>'"},
        {{"vm", "--processors", "four"}, 2, true, "invalid value 'four'"},
    };
    for (const auto& c : cases) {
        // The outcome needs a name of its own: `exit` points into it, and a temporary would be
        // gone by the next statement.
        auto outcome = parse(c.args);
        auto* exit = std::get_if<ParseExit>(&outcome);
        // get_if gives null when the words parsed as a command. The assert then leaves the test
        // function, so later rows are not run until this one is mended.
        ASSERT_NE(exit, nullptr) << join(c.args);
        EXPECT_EQ(exit->status, c.status) << join(c.args);
        EXPECT_EQ(exit->to_stderr, c.to_stderr) << join(c.args);
        EXPECT_NE(exit->text.find(c.contains), std::string::npos) << join(c.args) << "\n"
                                                                  << exit->text;
        // Help shown as a usage error also has status 2 but does not begin with "error: ", so the
        // bare `karv`, `forward`, `usb` and `task` rows skip these checks. Every real error
        // message has to carry a usage line and end with the hint.
        if (c.status == 2 && exit->text.starts_with("error: ")) {
            EXPECT_NE(exit->text.find("\nUsage: karv"), std::string::npos) << exit->text;
            EXPECT_TRUE(exit->text.ends_with("For more information, try '--help'.\n"))
                << exit->text;
        }
    }
}

// Compares the whole ParseExit, so stream and status are fixed together with the text. The version
// number is spelled out here and once more in the test of the program's file name; both have to
// change with it.
TEST(ParseExit, VersionIsTheNameABlankAndTheVersion) {
    for (const char* flag : {"-V", "--version"})
        EXPECT_EQ(parse({flag}), ParseOutcome(ParseExit{"karv 0.3.0\n", false, 0})) << flag;
}

TEST(ParseExit, AGroupAloneShowsTheSameHelpAsItsHelpFlag) {
    for (const char* group : {"forward", "usb", "task"}) {
        // std::get throws if the outcome is a parsed command, which GoogleTest reports as a
        // failure, so no separate check of the alternative is needed.
        auto bare = std::get<ParseExit>(parse({group}));
        auto asked = std::get<ParseExit>(parse({group, "--help"}));
        EXPECT_EQ(bare.text, asked.text) << group;
        // Only the status tells the two apart here: the same text is an error when the subcommand
        // was left out and a success when help was requested.
        EXPECT_EQ(bare.status, 2);
        EXPECT_EQ(asked.status, 0);
    }
    auto bare = std::get<ParseExit>(parse({}));
    EXPECT_EQ(bare.text, std::get<ParseExit>(parse({"-h"})).text);
}

TEST(ParseExit, UsageLinesNameTheProgramByTheFileNameOfItsPath) {
    // Calls parse_arguments directly, since parse() would put its fixed "karv" in the first place.
    // The directories are dropped but the extension stays, hence "karv.exe" in the usage line.
    auto outcome = parse_arguments({"/opt/tools/karv.exe", "list", "x"});
    EXPECT_NE(std::get<ParseExit>(outcome).text.find("\nUsage: karv.exe list\n"),
              std::string::npos);
    outcome = parse_arguments({"/usr/local/bin/karv"});
    EXPECT_NE(std::get<ParseExit>(outcome).text.find("Usage: karv <COMMAND>"), std::string::npos);
    // A name that is not valid Unicode, or none at all, falls back to the program's own name.
    EXPECT_EQ(program_name("/bin/k\xff"), "karv");
    EXPECT_EQ(program_name(""), "karv");
    EXPECT_EQ(program_name("karv"), "karv");
    // The version names the program `karv` whatever the file is called.
    outcome = parse_arguments({"/x/other-name", "-V"});
    EXPECT_EQ(std::get<ParseExit>(outcome).text, "karv 0.3.0\n");
}

// ---- help texts ------------------------------------------------------------------------------

TEST(Help, TopLevelListsTheSubcommandsInDeclarationOrder) {
    auto help = std::get<ParseExit>(parse({"--help"})).text;
    // The order is part of the contract: a new subcommand has to be added here at the place where
    // the help lists it, although a missing entry alone would not make this test fail.
    const char* order[] = {"create", "start",   "stop",     "delete", "list",     "connect",
                           "info",   "export",  "restore",  "clone",  "move",     "compact",
                           "sparse", "default", "shutdown", "open",   "terminal", "code",
                           "disks",  "mount",   "unmount",  "vm",     "forward",  "usb",
                           "task",   "gui"};
    // Starts at the heading and not behind it, because the line end that closes "Commands:" is the
    // one the pattern for `create` needs in front of its row.
    std::size_t at = help.find("Commands:\n");
    ASSERT_NE(at, std::string::npos);
    for (const char* name : order) {
        // Each search starts at the row found before, so a name listed too early is missed and the
        // assert reports it. The blanks around the name keep words in descriptions and longer
        // names from matching.
        auto next = help.find("\n  " + std::string(name) + " ", at);
        ASSERT_NE(next, std::string::npos) << name;
        at = next;
    }
    EXPECT_TRUE(help.starts_with("Manage Ubuntu WSL virtual machines.\n"));
    // The three blanks after `restore` come from the column width: the longest names, such as
    // `shutdown`, have 8 characters plus two blanks, and `restore` has 7.
    EXPECT_NE(help.find("restore   Create a distribution from a backup \u2014 under any name you "
                        "like\n"),
              std::string::npos);
    // Cuts the text before the options, so the search below looks at the command rows alone.
    auto commands = help.substr(0, help.find("Options:"));
    EXPECT_EQ(commands.find("\n  help "), std::string::npos) << "no help subcommand is listed";
}

// Arguments and options share one description column. The longest label, "-p, --partition
// <PARTITION>", has 27 characters; with two blanks before and two after, descriptions start after
// 31 characters. Options without a short form are indented by four more blanks to line up their
// long names, and a row without a description ends right after its label. A longer label would
// move every row.
TEST(Help, MountShowsItsArgumentsInOrderWithTheirTexts) {
    auto help = std::get<ParseExit>(parse({"mount", "-h"})).text;
    EXPECT_EQ(help, "Mount a disk or a disk image into WSL\n"
                    "\n"
                    "Usage: karv mount [OPTIONS] <TARGET>\n"
                    "\n"
                    "Arguments:\n"
                    "  <TARGET>                     A \\\\.\\PHYSICALDRIVE<n> or a .vhdx file\n"
                    "\n"
                    "Options:\n"
                    "  -p, --partition <PARTITION>\n"
                    "  -t, --type <FILESYSTEM>\n"
                    "      --name <NAME>            Mount point name\n"
                    "      --bare                   Attach the device, mount nothing\n"
                    "  -h, --help                   Print help\n");
}

// The two flags differ for this command: -h prints the one-line summary, --help the summary with a
// full stop and a further paragraph. Both end up at the same usage line, and both help rows point
// to the longer form.
TEST(Help, RepairShowsItsLongAboutOnlyForTheLongFlag) {
    const std::string about = "Re-point karv's forwards at the distributions' current addresses";
    auto short_help = std::get<ParseExit>(parse({"forward", "repair", "-h"})).text;
    auto long_help = std::get<ParseExit>(parse({"forward", "repair", "--help"})).text;
    EXPECT_TRUE(short_help.starts_with(about + "\n\nUsage: karv forward repair\n")) << short_help;
    std::string long_about =
        about + ".\n\nWSL gives a distribution a new address every time the virtual machine "
                "restarts, which is what breaks a forward that worked yesterday.";
    // Checks the literal in this test, not the parser: the text is joined from several pieces, and
    // a blank lost or doubled at a seam would change its length.
    EXPECT_EQ(long_about.size(), 200u);
    EXPECT_TRUE(long_help.starts_with(long_about + "\n\nUsage:")) << long_help;
    for (const auto& help : {short_help, long_help})
        EXPECT_TRUE(has_row(help, "-h, --help", "Print help (see more with '--help')")) << help;
    // Every other command's help flag reads "Print help".
    auto add = std::get<ParseExit>(parse({"forward", "add", "--help"})).text;
    // has_row compares up to the line end, so this also proves that the "see more" remark is
    // absent.
    EXPECT_TRUE(has_row(add, "-h, --help", "Print help")) << add;
    // The label carries four blanks of its own, the room that a short form such as "-h, " takes in
    // other rows.
    EXPECT_TRUE(has_row(add, "    --inside <INSIDE>", "Port inside it")) << add;
}

TEST(Help, AttachKeepsTheBackquotesOfItsBusIdText) {
    auto help = std::get<ParseExit>(parse({"usb", "attach", "-h"})).text;
    EXPECT_TRUE(has_row(help, "<BUSID>", "Bus id from `karv usb list`")) << help;
    // This option has no description, so its line ends behind the label and has_row, which wants
    // two blanks there, could not match it.
    EXPECT_NE(help.find("-d, --distribution <DISTRIBUTION>\n"), std::string::npos) << help;
}

// ---- parsed commands -------------------------------------------------------------------------

struct ValueCase {
    Args args;
    // Holds the complete expected value, including options that were not given, so a wrong default
    // fails as surely as a wrong word.
    Command expected;
};

TEST(ParsedCommand, DistributionSubcommands) {
    // Names keep their order and their duplicates: `delete b a b` yields three entries, and
    // nothing is merged at this stage. The first `--` ends the options and is dropped, while a
    // later one is an ordinary name, so `stop a -- -1 --` yields a, -1 and --. A names list may
    // also be empty, as for `create` alone. The flag of `connect` may stand before or after the
    // name.
    const ValueCase cases[] = {
        {{"create"}, {C::Create{}}},
        {{"start", "a"}, {C::Start{{"a"}}}},
        {{"delete", "b", "a", "b"}, {C::Delete{{"b", "a", "b"}}}},
        {{"stop", "a", "b"}, {C::Stop{{"a", "b"}}}},
        // After a names list, `help` and subcommand words are plain names.
        {{"create", "help"}, {C::Create{{"help"}}}},
        {{"create", "a", "list"}, {C::Create{{"a", "list"}}}},
        {{"create", "--", "-x"}, {C::Create{{"-x"}}}},
        {{"stop", "a", "--", "-1", "--"}, {C::Stop{{"a", "-1", "--"}}}},
        {{"info", "--", "-1"}, {C::Info{"-1"}}},
        {{"create", "--", "--new", "list", "-h"}, {C::Create{{"--new", "list", "-h"}}}},
        {{"info", "\x1e[a]"}, {C::Info{"\x1e[a]"}}},
        // One word is one name: brackets and commas are part of it.
        {{"delete", "[dev,prod]"}, {C::Delete{{"[dev,prod]"}}}},
        {{"create", "[wsl2]"}, {C::Create{{"[wsl2]"}}}},
        {{"start", "[]", "[a]", "a,b"}, {C::Start{{"[]", "[a]", "a,b"}}}},
        {{"info", "[a,b]"}, {C::Info{"[a,b]"}}},
        {{"connect", "-n", "[x]"}, {C::Connect{"[x]", true}}},
        {{"list"}, {C::List{}}},
        {{"connect", "dev"}, {C::Connect{"dev", false}}},
        {{"connect", "-n", "dev"}, {C::Connect{"dev", true}}},
        {{"connect", "dev", "--new"}, {C::Connect{"dev", true}}},
        {{"connect", "help"}, {C::Connect{"help", false}}},
        {{"info", "help"}, {C::Info{"help"}}},
        {{"info", "Ubuntu-24.04"}, {C::Info{"Ubuntu-24.04"}}},
    };
    // Wrapping the expected command in Cli and ParseOutcome compares the kind of outcome and all
    // its fields in one step. If the parser refused the row, the failure message shows the
    // ParseExit instead.
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.args), ParseOutcome(Cli{c.expected})) << join(c.args);
}

TEST(ParsedCommand, DiskAndBackupSubcommands) {
    // Mount lists target, partition, type, name and bare in that order; {} means the option was
    // absent, which differs from a given 0. Numbers are read as decimal even with leading zeros,
    // so 007 is 7. In `-t=ext4` the equals sign separates option and value and is dropped, but in
    // `-t =odd` the value is a word of its own and keeps it. Paths are not looked up while
    // parsing: `restore` accepts a file that does not exist.
    const ValueCase cases[] = {
        {{"export", "dev", "b.tar"}, {C::Export{"dev", "b.tar", false}}},
        {{"export", "--vhd", "dev", "b.vhdx"}, {C::Export{"dev", "b.vhdx", true}}},
        {{"export", "dev", "--vhd", "b.vhdx"}, {C::Export{"dev", "b.vhdx", true}}},
        {{"export", "dev", "b.vhdx", "--vhd"}, {C::Export{"dev", "b.vhdx", true}}},
        {{"restore", "new", "/no/such/file.tar"}, {C::Restore{"new", "/no/such/file.tar"}}},
        {{"clone", "a", "b"}, {C::Clone{"a", "b"}}},
        {{"clone", "b", "a"}, {C::Clone{"b", "a"}}},
        {{"move", "dev", "D:\\wsl"}, {C::Move{"dev", "D:\\wsl"}}},
        {{"move", "dev", "[D:\\a,b]"}, {C::Move{"dev", "[D:\\a,b]"}}},
        {{"clone", "[a,b]", "[c]"}, {C::Clone{"[a,b]", "[c]"}}},
        {{"mount", "[d]", "-t", "[ext4,xfs]", "--name", "[x]"},
         {C::Mount{"[d]", {}, "[ext4,xfs]", "[x]", false}}},
        {{"compact", "dev"}, {C::Compact{"dev"}}},
        {{"sparse", "dev"}, {C::Sparse{"dev", false}}},
        {{"sparse", "dev", "--off"}, {C::Sparse{"dev", true}}},
        {{"default", "dev"}, {C::Default{"dev"}}},
        {{"shutdown"}, {C::Shutdown{}}},
        {{"disks"}, {C::Disks{}}},
        {{"mount", "\\\\.\\PHYSICALDRIVE2"},
         {C::Mount{"\\\\.\\PHYSICALDRIVE2", {}, {}, {}, false}}},
        {{"mount", "d", "-p", "0"}, {C::Mount{"d", 0u, {}, {}, false}}},
        {{"mount", "d", "-p", "4294967295"}, {C::Mount{"d", 4294967295u, {}, {}, false}}},
        {{"mount", "d", "--partition", "007"}, {C::Mount{"d", 7u, {}, {}, false}}},
        {{"mount", "d", "-t", "ext4"}, {C::Mount{"d", {}, "ext4", {}, false}}},
        {{"mount", "d", "--type", "xfs", "--name", "data"},
         {C::Mount{"d", {}, "xfs", "data", false}}},
        // The value of a short option may follow "=", as that of a long one does.
        {{"mount", "d", "-t=ext4", "-p=2", "--name=x"}, {C::Mount{"d", 2u, "ext4", "x", false}}},
        {{"mount", "d", "-t", "=odd"}, {C::Mount{"d", {}, "=odd", {}, false}}},
        {{"mount", "--bare", "d", "-p", "1"}, {C::Mount{"d", 1u, {}, {}, true}}},
        {{"unmount"}, {C::Unmount{}}},
        {{"unmount", "x.vhdx"}, {C::Unmount{"x.vhdx"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.args), ParseOutcome(Cli{c.expected})) << join(c.args);
}

TEST(ParsedCommand, WindowsSideAndHostSubcommands) {
    using F = ForwardCommand;
    using U = UsbCommand;
    using T = TaskCommand;
    // Ports stay text here: 08080 keeps its zero and `http` passes, whereas `vm --processors` is
    // turned into a number. A task without --schedule gets DAILY, and a given schedule keeps its
    // spelling, as `weekly` shows. The extra braces in forward, usb and task rows wrap the inner
    // command in its group. `-1` after --at or --inside is accepted because the option takes the
    // next word as its value.
    const ValueCase cases[] = {
        {{"open", "dev"}, {C::Open{"dev", ""}}},
        {{"open", "dev", ""}, {C::Open{"dev", ""}}},
        // A word beginning with a slash is a word on every system, never an option.
        {{"open", "dev", "/etc"}, {C::Open{"dev", "/etc"}}},
        {{"terminal", "dev"}, {C::Terminal{"dev"}}},
        {{"code", "dev"}, {C::Code{"dev"}}},
        {{"vm"}, {C::Vm{}}},
        {{"vm", "--processors", "0"}, {C::Vm{{}, 0u, {}}}},
        {{"vm", "--processors", "4294967295"}, {C::Vm{{}, 4294967295u, {}}}},
        {{"vm", "--memory", "lots", "--networking", "bridged"}, {C::Vm{"lots", {}, "bridged"}}},
        {{"forward", "list"}, {C::Forward{{F::List{}}}}},
        {{"forward", "add", "dev", "08080"}, {C::Forward{{F::Add{"dev", "08080", {}}}}}},
        {{"forward", "add", "dev", "http", "--inside", "80"},
         {C::Forward{{F::Add{"dev", "http", "80"}}}}},
        {{"forward", "remove", "8080"}, {C::Forward{{F::Remove{"8080"}}}}},
        {{"forward", "repair"}, {C::Forward{{F::Repair{}}}}},
        {{"usb", "list"}, {C::Usb{{U::List{}}}}},
        {{"usb", "attach", "1-4"}, {C::Usb{{U::Attach{"1-4", {}}}}}},
        {{"usb", "attach", "-d", "dev", "1-4"}, {C::Usb{{U::Attach{"1-4", "dev"}}}}},
        {{"usb", "attach", "1-4", "--distribution", "dev"}, {C::Usb{{U::Attach{"1-4", "dev"}}}}},
        {{"usb", "attach", "-d=dev", "1-4"}, {C::Usb{{U::Attach{"1-4", "dev"}}}}},
        {{"usb", "detach", "1-4"}, {C::Usb{{U::Detach{"1-4"}}}}},
        {{"task", "list"}, {C::Task{{T::List{}}}}},
        {{"task", "add", "up", "dev", "apt-get update"},
         {C::Task{{T::Add{"up", "dev", "apt-get update", "DAILY", {}, {}}}}}},
        {{"task", "add", "up", "dev", "x", "--schedule", "weekly", "--at", "03:00", "--every", "2"},
         {C::Task{{T::Add{"up", "dev", "x", "weekly", "03:00", "2"}}}}},
        {{"task", "remove", "up"}, {C::Task{{T::Remove{"up"}}}}},
        // Option values that read as negative numbers or lists stay one value.
        {{"task", "add", "[up]", "dev", "[a,b]", "--at", "-1", "--every", "[2]"},
         {C::Task{{T::Add{"[up]", "dev", "[a,b]", "DAILY", "-1", "[2]"}}}}},
        {{"vm", "--memory", "[4GB,8GB]"}, {C::Vm{"[4GB,8GB]", {}, {}}}},
        {{"forward", "add", "[dev]", "8080", "--inside", "-1"},
         {C::Forward{{F::Add{"[dev]", "8080", "-1"}}}}},
        {{"task", "run", "up"}, {C::Task{{T::Run{"up"}}}}},
        {{"gui"}, {C::Gui{}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.args), ParseOutcome(Cli{c.expected})) << join(c.args);
}

TEST(ParsedCommand, TextMustBeUnicodeWhilePathsKeepTheirBytes) {
    // The byte 0xFF cannot occur in UTF-8, so a name that contains it is refused as a usage error.
    auto refused = parse({"info", "bad\xff"});
    ASSERT_TRUE(std::holds_alternative<ParseExit>(refused));
    EXPECT_EQ(std::get<ParseExit>(refused).status, 2);
    EXPECT_NE(std::get<ParseExit>(refused).text.find("not valid Unicode"), std::string::npos);
    // One bad word refuses the whole list, even though the name before it is fine.
    EXPECT_TRUE(std::holds_alternative<ParseExit>(parse({"create", "ok", "bad\xc0\xaf"})));

    auto accepted = parse({"export", "dev", "/tmp/b\xff.tar"});
    // Has to hold before the nested std::get calls below, which would throw on a ParseExit.
    ASSERT_TRUE(std::holds_alternative<Cli>(accepted));
    // Compares the path in its native form, so the odd byte must have come through unchanged.
    EXPECT_EQ(std::get<C::Export>(std::get<Cli>(accepted).command.value).file.native(),
              "/tmp/b\xff.tar");
}

// ---- Windows arguments as WTF-8 ------------------------------------------------------------

TEST(WideArguments, LoneSurrogatesSurviveForPathsButAreNoText) {
    // The last character lies beyond U+FFFF and so takes two units, a proper surrogate pair, which
    // sets it apart from the single surrogate added next.
    std::u16string units = u"D:\\caf\u00e9\U0001F600";
    units += char16_t(0xD800); // a lone high surrogate, as Windows allows in file names
    // Keeps the surrogate alone: a low surrogate in this place would join it to form an ordinary
    // character.
    units += u"x";
    std::string word = wtf8_from_utf16(units);
    // The way back must give the same units, or a file with such a name could not be opened again.
    EXPECT_EQ(utf16_from_wtf8(word), units);
    // WTF-8 writes the lone surrogate as a three-byte form that strict UTF-8 forbids. This is how
    // such a word can serve as a path and still be refused as text.
    EXPECT_FALSE(is_valid_utf8(word));
    EXPECT_TRUE(is_valid_utf8(wtf8_from_utf16(u"D:\\caf\u00e9\U0001F600")));
    // For well-formed input the result equals plain UTF-8: the pair becomes one four-byte
    // sequence, not two of three bytes.
    EXPECT_EQ(wtf8_from_utf16(u"caf\u00e9\U0001F600"), "caf\u00e9\U0001F600");
}

TEST(WideArguments, StrictUtf8RefusesOverlongSurrogateAndOutOfRangeForms) {
    // Besides the forms in the test's name, the list has a continuation byte without a lead byte
    // and a sequence that stops too early. The check therefore has to look at the length as well
    // as at the byte values.
    for (const char* bad : {"\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80",
                            "\xe2\x82", "\xff"})
        EXPECT_FALSE(is_valid_utf8(bad)) << bad;
    // U+10FFFF is the highest code point there is, so the upper limit itself must still pass.
    for (const char* good : {"", "plain", "\u00e9", "\u2014", "\U0010FFFF"})
        EXPECT_TRUE(is_valid_utf8(good)) << good;
}

} // namespace
} // namespace karv::cli
