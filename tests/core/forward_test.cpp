/*
 * Checks port forwarding from the text it reads and writes up to whole runs against the simulated
 * host. The first tests feed strings to the port, address and listing parsers and read the batch
 * script as text. The ForwardTest cases then add, remove and list forwards and look for the effect
 * in the logged calls of netsh.exe and uac.exe, the rules kept in netsh.json and the report lines.
 * Calls add up in the host's log during a test, so later counts include earlier runs.
 */
#include "core/host_capture.hpp"
#include "core/network/forward.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace karv {
namespace {

using test::FakeHost;
using Call = std::vector<std::string>;

// Blanks around a port, one leading plus and leading zeros are accepted, so " 8080 " and "08080"
// both give 8080. The range runs from 1 to 65535. A blank between digits, a lone sign, digits
// outside ASCII and a number past 32 bits are refused.
TEST(ForwardParse, PortsAndAddresses) {
    struct PortCase {
        const char* text;
        int expected; // 0: refused
    } ports[] = {{" 8080 ", 8080}, {"+80", 80},       {"08080", 8080}, {"65535", 65535}, {"1", 1},
                 {"0", 0},         {"65536", 0},      {"-1", 0},       {"80a", 0},       {"", 0},
                 {"+", 0},         {"4294967296", 0}, {"8 0", 0},      {"٨٠", 0}};
    for (const auto& c : ports) {
        auto port = parse_port(c.text);
        if (c.expected) {
            ASSERT_TRUE(port.ok()) << c.text;
            EXPECT_EQ(*port, c.expected) << c.text;
        } else {
            ASSERT_FALSE(port.ok()) << c.text;
            EXPECT_EQ(port.error().text(), std::string(c.text) + ": not a port number");
        }
    }
    EXPECT_EQ(*parse_ipv4(" 10.0.0.1\t"), "10.0.0.1");
    EXPECT_EQ(*parse_ipv4("0.0.0.0"), "0.0.0.0");
    EXPECT_EQ(*parse_ipv4("255.255.255.255"), "255.255.255.255");
    for (const char* bad : {"010.0.0.1", "1.2.3", "256.1.1.1", "1.2.3.4.5", "1..2.3", "a.b.c.d", "",
                            "1.2.3.-4", "1.2.3.4/8"}) {
        auto address = parse_ipv4(bad);
        ASSERT_FALSE(address.ok()) << bad;
        EXPECT_EQ(address.error().text(), std::string(bad) + ": not an IPv4 address");
    }
    EXPECT_EQ(forward_text({"0.0.0.0", 8080, "172.20.1.2", 80}), "0.0.0.0:8080 -> 172.20.1.2:80");
}

TEST(ForwardParse, NetshListingKeepsOnlyIPv4Rules) {
    // Five rows, three results: build-box is no IPv4 address and 99999 is above 65535, so those
    // rows drop out without failing the rest. Titles and the dashed line drop out as well. The
    // last row has no line end and still has to be read.
    std::string listing = "\r\n"
                          "Listen on ipv4:             Connect to ipv4:\r\n"
                          "\r\n"
                          "Address         Port        Address         Port\r\n"
                          "--------------- ----------  --------------- ----------\r\n"
                          "0.0.0.0         8080        172.20.1.2      80\r\n"
                          "127.0.0.1       2222        build-box       22\r\n"
                          "  10.0.0.5      443         172.20.1.3      8443  \r\n"
                          "0.0.0.0         99999       172.20.1.2      80\r\n"
                          "0.0.0.0         10022       172.20.1.2      22";
    EXPECT_EQ(parse_portproxy_show(listing),
              (std::vector<Forward>{{"0.0.0.0", 8080, "172.20.1.2", 80},
                                    {"10.0.0.5", 443, "172.20.1.3", 8443},
                                    {"0.0.0.0", 10022, "172.20.1.2", 22}}));
    EXPECT_TRUE(parse_portproxy_show("").empty());
    EXPECT_TRUE(parse_portproxy_show("The following command was not found: x.\r\n").empty());
}

// The batch as cmd reads it: the deletes keep their harmless failure out of the log, and the
// rule name travels as one argument (its quotes escaped for cmd).
TEST(ForwardBatch, AddIsFourCommandLines) {
    auto script = batch_script(add_forward_batch({"0.0.0.0", 8080, "172.20.1.2", 80}, true),
                               "C:\\Temp\\karv-forward-a1B2c3\\karv-forward.log");
    ASSERT_TRUE(script.ok());
    std::vector<std::string> commands;
    size_t start = 0;
    // Takes the script apart at CR LF; start moves two characters on, past the line end. Lines
    // that don't begin with "netsh " are passed over, and a netsh line without CR LF behind it
    // would not be collected, which the comparison below would show.
    for (size_t end; (end = script->find("\r\n", start)) != std::string::npos; start = end + 2)
        if (script->compare(start, 6, "netsh ") == 0)
            commands.push_back(script->substr(start, end - start));
    const std::string log = " >> \"C:\\Temp\\karv-forward-a1B2c3\\karv-forward.log\" 2>&1";
    EXPECT_EQ(commands,
              (std::vector<std::string>{
                  "netsh interface portproxy delete v4tov4 listenaddress=0.0.0.0 listenport=8080 "
                  ">nul 2>&1",
                  "netsh interface portproxy add v4tov4 listenaddress=0.0.0.0 listenport=8080 "
                  "connectaddress=172.20.1.2 connectport=80" +
                      log,
                  "netsh advfirewall firewall delete rule ^\"name=karv 8080^\" >nul 2>&1",
                  "netsh advfirewall firewall add rule ^\"name=karv 8080^\" dir=in action=allow "
                  "protocol=TCP localport=8080" +
                      log}));
}

class ForwardTest : public ::testing::Test {
  protected:
    FakeHost host;
    // Its target is the address of dev in SetUp, so the result of forward_for_distribution can be
    // compared with it as well.
    Forward web{"0.0.0.0", 8080, "172.20.1.2", 80};

    // Three distributions for three outcomes: dev runs and has an address, new runs with an empty
    // one, old is stopped.
    void SetUp() override {
        test::write_distros(host, R"([{"name": "dev", "state": "Running", "ipv4": "172.20.1.2"},
                                      {"name": "new", "state": "Running", "ipv4": ""},
                                      {"name": "old", "state": "Stopped"}])");
    }
    nlohmann::json netsh_state() const {
        return nlohmann::json::parse(test::read_file(host.state / "netsh.json"));
    }
    size_t prompts() const { return host.calls_of("uac.exe").size(); }
};

TEST_F(ForwardTest, AddRunsTheFourCommandsInOneElevatedBatch) {
    test::CapturedReports reports;
    ASSERT_TRUE(add_forward(web, true).ok());
    EXPECT_EQ(prompts(), 1u);
    EXPECT_EQ(host.calls_of("netsh.exe"),
              (std::vector<Call>{
                  {"netsh.exe", "interface", "portproxy", "delete", "v4tov4",
                   "listenaddress=0.0.0.0", "listenport=8080"},
                  {"netsh.exe", "interface", "portproxy", "add", "v4tov4", "listenaddress=0.0.0.0",
                   "listenport=8080", "connectaddress=172.20.1.2", "connectport=80"},
                  {"netsh.exe", "advfirewall", "firewall", "delete", "rule", "name=karv 8080"},
                  {"netsh.exe", "advfirewall", "firewall", "add", "rule", "name=karv 8080",
                   "dir=in", "action=allow", "protocol=TCP", "localport=8080"}}));
    EXPECT_EQ(reports.text(), "forwarding 0.0.0.0:8080 -> 172.20.1.2:80 (administrator permission "
                              "required) ...\nforwarding 0.0.0.0:8080 -> 172.20.1.2:80\n");

    // Without the firewall only the two port-proxy commands run.
    ASSERT_TRUE(add_forward({"0.0.0.0", 9000, "172.20.1.2", 9000}, false).ok());
    // Six is the four calls of the first add plus the two of this one, as the log is not emptied
    // in between.
    EXPECT_EQ(host.calls_of("netsh.exe").size(), 6u);
}

TEST_F(ForwardTest, AddingTwiceLeavesOneRuleOfEachKind) {
    ASSERT_TRUE(add_forward(web, true).ok());
    Forward moved = web;
    moved.connect_address = "172.20.9.9";
    ASSERT_TRUE(add_forward(moved, true).ok());
    auto state = netsh_state();
    ASSERT_EQ(state["portproxy"].size(), 1u);
    EXPECT_EQ(state["portproxy"][0]["connectaddress"], "172.20.9.9");
    EXPECT_EQ(state["firewall"].size(), 1u);
    EXPECT_EQ(*list_forwards(), (std::vector<Forward>{moved}));
}

TEST_F(ForwardTest, RemoveDeletesBothRulesAndFailsWhenOneIsMissing) {
    ASSERT_TRUE(add_forward(web, true).ok());
    // Starts after the add so that its report lines stay out of the text compared below.
    test::CapturedReports reports;
    ASSERT_TRUE(remove_forward(web, true).ok());
    EXPECT_TRUE(netsh_state()["portproxy"].empty());
    EXPECT_TRUE(netsh_state()["firewall"].empty());
    EXPECT_EQ(reports.text(), "removing the forward on port 8080 ...\n");

    auto again = remove_forward(web, true);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().text(),
              "could not remove the forwarding rule — The system cannot find the file specified.");
}

TEST_F(ForwardTest, FailuresOfTheBatchAndOfThePrompt) {
    // Only the add's own failure names the reason, not the harmless failed delete before it.
    host.set_switch("netsh-add-fails");
    auto failed = add_forward(web, true);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().text(),
              "could not add the forwarding rule — The parameter is incorrect.");
    host.clear_switch("netsh-add-fails");

    host.set_switch("uac", "decline");
    // Counted here because the failed add above has already run netsh; a declined prompt must add
    // no further call.
    size_t netsh_runs = host.calls_of("netsh.exe").size();
    test::CapturedReports reports;
    auto declined = add_forward(web, true);
    ASSERT_FALSE(declined.ok());
    EXPECT_EQ(declined.error().text(), "administrator permission was declined");
    EXPECT_EQ(host.calls_of("netsh.exe").size(), netsh_runs);
    EXPECT_EQ(reports.text(), "forwarding 0.0.0.0:8080 -> 172.20.1.2:80 (administrator "
                              "permission required) ...\n");
}

TEST_F(ForwardTest, ListSkipsRulesThatDoNotReadAsIPv4) {
    // Puts the rules straight into the state the simulated netsh lists from, with ports as
    // strings. The build-box rule is left out without making the whole listing an error.
    test::write_file(host.state / "netsh.json", R"({"portproxy": [
        {"listenaddress": "0.0.0.0", "listenport": "8080", "connectaddress": "172.20.1.2", "connectport": "80"},
        {"listenaddress": "0.0.0.0", "listenport": "2222", "connectaddress": "build-box", "connectport": "22"}]})");
    EXPECT_EQ(*list_forwards(), (std::vector<Forward>{web}));
}

TEST_F(ForwardTest, ForwardForDistributionChecksPortsFirstThenTheDistribution) {
    // The distribution old is stopped as well, yet the port is named: the text is checked before
    // WSL is asked, which the empty wsl.exe log below confirms for both bad ports.
    auto bad_port = forward_for_distribution("old", "http", std::nullopt);
    ASSERT_FALSE(bad_port.ok());
    EXPECT_EQ(bad_port.error().text(), "http: not a port number");
    auto bad_inside = forward_for_distribution("dev", "8080", std::string("0"));
    ASSERT_FALSE(bad_inside.ok());
    EXPECT_EQ(bad_inside.error().text(), "0: not a port number");
    EXPECT_TRUE(host.calls_of("wsl.exe").empty());

    auto stopped = forward_for_distribution("old", "8080", std::nullopt);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().text(), "old: not running — start it before publishing a port");
    auto no_address = forward_for_distribution("new", "8080", std::nullopt);
    ASSERT_FALSE(no_address.ok());
    EXPECT_EQ(no_address.error().text(), "new: has no IPv4 address yet");

    // Without an inside port the outside one serves for both ends: 08080 becomes 8080 on either
    // side.
    EXPECT_EQ(*forward_for_distribution("dev", "08080", std::nullopt),
              (Forward{"0.0.0.0", 8080, "172.20.1.2", 8080}));
    EXPECT_EQ(*forward_for_distribution("dev", "8080", std::string("+80")), web);
}

} // namespace
} // namespace karv
