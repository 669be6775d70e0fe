// The simulated netsh.exe: port-proxy rules (interface portproxy ... v4tov4) and firewall rules
// (advfirewall firewall ... rule), kept in netsh.json of the state folder, with the real tool's
// messages and exit codes. Changes need an elevated caller; deleting a missing rule fails.
//
// State: {"portproxy": [{"listenaddress", "listenport", "connectaddress", "connectport"}],
//         "firewall": [{"name", "dir", "action", "protocol", "localport"}]}
// Switches:
//   netsh-add-fails          the port-proxy add fails with the parameter message
//   netsh-firewall-stopped   every advfirewall command answers the stopped service's error on
//                            standard output with exit code 1, as its refusals are written
//   netsh-show-output        portproxy show prints this text instead, with exit code 0
//   netsh-portproxy-delete-no-match
//                            the port-proxy delete deletes nothing and answers the firewall's
//                            "No rules match the specified criteria." with exit code 1

#include "core/platform/file_lock.hpp"
#include "core/text/ascii.hpp"
#include "fakehost/state.hpp"
#include "fakehost/tool.hpp"

#include <algorithm>
#include <cstdio>
#include <map>

namespace fake {
namespace {

using nlohmann::json;

constexpr const char* kSyntax =
    "The syntax supplied for this command is not valid. Check help for the correct syntax.\r\n\r\n";
constexpr const char* kElevation =
    "The requested operation requires elevation (Run as administrator).\r\n\r\n";

using karv::text::lower;

// netsh writes its messages, refusals too, to standard output.
int answer(std::string_view text, int code) {
    write_out(text);
    return code;
}

std::string option_or(const std::map<std::string, std::string>& o, const std::string& key,
                      const std::string& fallback) {
    auto it = o.find(key);
    return it == o.end() ? fallback : it->second;
}

// key=value words, keys without regard to letter case; none when a word has no "=".
std::optional<std::map<std::string, std::string>> options(const ToolArgs& args, size_t from) {
    std::map<std::string, std::string> out;
    for (size_t i = from; i < args.size(); ++i) {
        auto eq = args[i].find('=');
        if (eq == std::string::npos)
            return std::nullopt;
        out[lower(args[i].substr(0, eq))] = args[i].substr(eq + 1);
    }
    return out;
}

json load() {
    json state = load_json("netsh.json");
    if (!state.contains("portproxy"))
        state["portproxy"] = json::array();
    if (!state.contains("firewall"))
        state["firewall"] = json::array();
    return state;
}

std::string pad(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

constexpr const char* kNoRuleMatches = "\r\nNo rules match the specified criteria.\r\n\r\n";

constexpr const char* kFirewallStopped =
    "An error occurred while attempting to contact the Windows Defender Firewall service. Make "
    "sure that the service is running and try your request again.\r\n\r\n";

int show() {
    if (auto text = switch_value("netsh-show-output"))
        return answer(*text, 0);
    json state = load();
    if (state["portproxy"].empty())
        return 0;
    std::string out = "\r\nListen on ipv4:             Connect to ipv4:\r\n\r\n"
                      "Address         Port        Address         Port\r\n"
                      "--------------- ----------  --------------- ----------\r\n";
    for (const auto& rule : state["portproxy"])
        out += pad(rule.value("listenaddress", ""), 16) + pad(rule.value("listenport", ""), 12) +
               pad(rule.value("connectaddress", ""), 16) + rule.value("connectport", "") + "\r\n";
    return answer(out + "\r\n", 0);
}

bool same_listen(const json& rule, const std::map<std::string, std::string>& o) {
    auto address = option_or(o, "listenaddress", "0.0.0.0");
    return rule.value("listenaddress", "") == address &&
           rule.value("listenport", "") == o.at("listenport");
}

int portproxy_add(const std::map<std::string, std::string>& o) {
    if (!o.count("listenport") || !o.count("connectaddress"))
        return answer(kSyntax, 1);
    if (!running_elevated())
        return answer(kElevation, 1);
    if (switch_on("netsh-add-fails"))
        return answer("The parameter is incorrect.\r\n\r\n", 1);
    json state = load();
    auto& rules = state["portproxy"];
    json rule = {{"listenaddress", option_or(o, "listenaddress", "0.0.0.0")},
                 {"listenport", o.at("listenport")},
                 {"connectaddress", o.at("connectaddress")},
                 {"connectport", option_or(o, "connectport", o.at("listenport"))}};
    auto it =
        std::find_if(rules.begin(), rules.end(), [&](const json& r) { return same_listen(r, o); });
    if (it != rules.end())
        *it = rule;
    else
        rules.push_back(rule);
    save_json("netsh.json", state);
    return answer("\r\n", 0);
}

int portproxy_delete(const std::map<std::string, std::string>& o) {
    if (!o.count("listenport"))
        return answer(kSyntax, 1);
    if (!running_elevated())
        return answer(kElevation, 1);
    if (switch_on("netsh-portproxy-delete-no-match"))
        return answer(kNoRuleMatches, 1);
    json state = load();
    auto& rules = state["portproxy"];
    auto it =
        std::find_if(rules.begin(), rules.end(), [&](const json& r) { return same_listen(r, o); });
    if (it == rules.end())
        return answer("The system cannot find the file specified.\r\n\r\n", 1);
    rules.erase(it);
    save_json("netsh.json", state);
    return answer("\r\n", 0);
}

int firewall_add(const std::map<std::string, std::string>& o) {
    if (!o.count("name") || !o.count("dir") || !o.count("action"))
        return answer("One or more essential parameters were not entered.\r\nVerify the required "
                      "parameters, and reenter them.\r\n\r\n",
                      1);
    if (!running_elevated())
        return answer(kElevation, 1);
    json state = load();
    // Like the real tool, a second rule of the same name is added beside the first.
    state["firewall"].push_back({{"name", o.at("name")},
                                 {"dir", o.at("dir")},
                                 {"action", o.at("action")},
                                 {"protocol", option_or(o, "protocol", "any")},
                                 {"localport", option_or(o, "localport", "any")}});
    save_json("netsh.json", state);
    return answer("Ok.\r\n\r\n", 0);
}

// The real tool lists the rule's fields; only the exit code matters to the system.
int firewall_show(const std::map<std::string, std::string>& o) {
    if (!o.count("name"))
        return answer(kSyntax, 1);
    json state = load();
    for (const auto& r : state["firewall"])
        if (r.value("name", "") == o.at("name"))
            return answer("\r\nRule Name:                            " + o.at("name") +
                              "\r\n----------------------------------------------------------"
                              "------------\r\nEnabled:                              Yes\r\n"
                              "Ok.\r\n\r\n",
                          0);
    return answer("No rules match the specified criteria.\r\n\r\n", 1);
}

int firewall_delete(const std::map<std::string, std::string>& o) {
    if (!o.count("name"))
        return answer("One or more essential parameters were not entered.\r\n\r\n", 1);
    if (!running_elevated())
        return answer(kElevation, 1);
    json state = load();
    auto& rules = state["firewall"];
    size_t before = rules.size();
    json kept = json::array();
    for (const auto& r : rules)
        if (r.value("name", "") != o.at("name"))
            kept.push_back(r);
    size_t deleted = before - kept.size();
    if (deleted == 0)
        return answer(kNoRuleMatches, 1);
    state["firewall"] = kept;
    save_json("netsh.json", state);
    return answer("\r\nDeleted " + std::to_string(deleted) + " rule(s).\r\nOk.\r\n\r\n", 0);
}

bool starts(const ToolArgs& a, std::initializer_list<const char*> words) {
    if (a.size() < words.size())
        return false;
    size_t i = 0;
    for (const char* w : words)
        if (lower(a[i++]) != w)
            return false;
    return true;
}

int dispatch(const ToolArgs& a) {
    if (starts(a, {"interface", "portproxy", "show", "v4tov4"}) && a.size() == 4)
        return show();
    if (starts(a, {"interface", "portproxy", "add", "v4tov4"}))
        if (auto o = options(a, 4))
            return portproxy_add(*o);
    if (starts(a, {"interface", "portproxy", "delete", "v4tov4"}))
        if (auto o = options(a, 4))
            return portproxy_delete(*o);
    if (starts(a, {"advfirewall"}) && switch_on("netsh-firewall-stopped"))
        return answer(kFirewallStopped, 1);
    if (starts(a, {"advfirewall", "firewall", "add", "rule"}))
        if (auto o = options(a, 4))
            return firewall_add(*o);
    if (starts(a, {"advfirewall", "firewall", "delete", "rule"}))
        if (auto o = options(a, 4))
            return firewall_delete(*o);
    if (starts(a, {"advfirewall", "firewall", "show", "rule"}))
        if (auto o = options(a, 4))
            return firewall_show(*o);
    return unexpected("netsh.exe", a);
}

// One netsh at a time changes netsh.json, as the real tool's service would serialise them.
int run(const ToolArgs& a) {
    auto lock = karv::platform::FileLock::acquire(state_dir() / "netsh.lock");
    return dispatch(a);
}

FAKE_TOOL("netsh.exe", run);

} // namespace
} // namespace fake
