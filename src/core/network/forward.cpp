// Publishing and withdrawing port forwards: netsh runs that change something go into one
// elevated batch per operation.

#include "core/network/forward.hpp"

#include "core/elevation/elevated_batch.hpp"
#include "core/info/details.hpp"
#include "core/process/failure_text.hpp"
#include "core/process/listing_failure.hpp"
#include "core/report.hpp"
#include "core/text/ascii.hpp"
#include "core/wsl/wsl.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace karv {

namespace {

constexpr std::string_view kTag = "karv-forward";

Args portproxy_add_command(const Forward& f) {
    return {"netsh",
            "interface",
            "portproxy",
            "add",
            "v4tov4",
            fmt::format("listenaddress={}", f.listen_address),
            fmt::format("listenport={}", f.listen_port),
            fmt::format("connectaddress={}", f.connect_address),
            fmt::format("connectport={}", f.connect_port)};
}

Args firewall_add_command(const Forward& f) {
    return {"netsh",        "advfirewall",
            "firewall",     "add",
            "rule",         fmt::format("name={}", firewall_rule_name(f.listen_port)),
            "dir=in",       "action=allow",
            "protocol=TCP", fmt::format("localport={}", f.listen_port)};
}

// netsh's refusal of a rule name that no rule has, as the whole of its answer.
bool says_no_rule_matches(std::string_view output) {
    return text::trim(output) == "No rules match the specified criteria.";
}

// The line of dashes under the column headings of netsh's rule listing.
bool has_ruler(std::string_view output) {
    for (auto line : text::split_lines(output)) {
        auto trimmed = text::trim(line);
        if (trimmed.find("---") != std::string_view::npos &&
            trimmed.find_first_not_of("- ") == std::string_view::npos)
            return true;
    }
    return false;
}

} // namespace

Result<std::vector<Forward>> list_forwards() {
    // A failing listing is never "no rules": remove would forget a forward whose rule stays
    // published, and the list would tell the user that nothing listens.
    constexpr std::string_view kCall = "netsh interface portproxy show";
    auto run = run_reading({"netsh", "interface", "portproxy", "show", "v4tov4"});
    if (!run)
        return std::move(run).error();
    if (!listing_answered(*run))
        return listing_failed(kCall, *run);
    auto forwards = parse_portproxy_show(run->stdout_text);
    // netsh prints nothing when there is no rule, and its rules only under a ruler of dashes:
    // text with neither (a warning, a message of the helper) is an answer this reader does not
    // understand.
    if (forwards.empty() && !text::trim(run->stdout_text).empty() && !has_ruler(run->stdout_text))
        return listing_failed(kCall, *run);
    return forwards;
}

Result<RuleAnswer> firewall_rule_answer(std::uint16_t listen_port) {
    const std::string name = firewall_rule_name(listen_port);
    auto run = run_reading(
        {"netsh", "advfirewall", "firewall", "show", "rule", fmt::format("name={}", name)});
    if (!run)
        return std::move(run).error();
    const bool readable = decoded_cleanly(run->stdout_text) && text::trim(run->stderr_text).empty();
    if (readable && run->exit_code == 0 && run->stdout_text.find(name) != std::string::npos)
        return RuleAnswer::Present;
    if (readable && run->exit_code == 1 && says_no_rule_matches(run->stdout_text))
        return RuleAnswer::Absent;
    return RuleAnswer::Unknown;
}

Args portproxy_delete_command(const Forward& f) {
    return {"netsh",
            "interface",
            "portproxy",
            "delete",
            "v4tov4",
            fmt::format("listenaddress={}", f.listen_address),
            fmt::format("listenport={}", f.listen_port)};
}

Args firewall_delete_command(const Forward& f) {
    return {"netsh",  "advfirewall", "firewall",
            "delete", "rule",        fmt::format("name={}", firewall_rule_name(f.listen_port))};
}

std::vector<BatchCommand> add_forward_batch(const Forward& forward, bool firewall) {
    // The deletes clear an older rule of the same port so that adding twice leaves one rule.
    // When there is none they fail, which decides nothing, and their message stays out of the
    // log, whose first line names the reason of a real failure.
    std::vector<BatchCommand> batch{{portproxy_delete_command(forward), true, true},
                                    {portproxy_add_command(forward), false, false}};
    if (firewall) {
        batch.push_back({firewall_delete_command(forward), true, true});
        batch.push_back({firewall_add_command(forward), false, false});
    }
    return batch;
}

std::vector<Args> add_forward_undo(const Forward& forward, bool firewall) {
    std::vector<Args> undo{portproxy_delete_command(forward)};
    if (firewall)
        undo.push_back(firewall_delete_command(forward));
    return undo;
}

Status add_forward(const Forward& forward, bool firewall) {
    auto batch = add_forward_batch(forward, firewall);
    report_line(fmt::format("forwarding {} (administrator permission required) ...",
                            forward_text(forward)));
    // All or nothing: a firewall rule that admits connections to no proxy, or a proxy without
    // its rule, is never left behind by a step that failed halfway.
    auto run = run_elevated(kTag, batch, add_forward_undo(forward, firewall));
    if (!run)
        return std::move(run).error();
    if (run->exit_code != 0)
        return error_message(
            fmt::format("could not add the forwarding rule — {}", error_head(*run)));
    report_line(fmt::format("forwarding {}", forward_text(forward)));
    return success();
}

Status remove_forward(const Forward& forward, bool firewall) {
    // A rule already gone (deleted outside the program) counts as removed: only what may still
    // be there goes into the batch, and nothing left means no batch at all. A firewall rule
    // whose absence netsh did not confirm is deleted all the same: its delete decides.
    auto proxies = list_forwards();
    if (!proxies)
        return std::move(proxies).error();
    auto listed = [&](auto&& same) { return std::any_of(proxies->begin(), proxies->end(), same); };
    bool has_proxy = listed([&](const Forward& f) {
        return f.listen_address == forward.listen_address && f.listen_port == forward.listen_port;
    });
    // The firewall rule admits its port on every address: while a rule of another address
    // still relays that port, the firewall rule stays for it.
    bool port_stays = listed([&](const Forward& f) {
        return f.listen_port == forward.listen_port && f.listen_address != forward.listen_address;
    });
    bool may_have_rule = false;
    if (firewall && !port_stays) {
        auto answer = firewall_rule_answer(forward.listen_port);
        if (!answer)
            return std::move(answer).error();
        may_have_rule = *answer != RuleAnswer::Absent;
    }
    report_line(fmt::format("removing the forward on port {} ...", forward.listen_port));
    std::vector<BatchCommand> batch;
    if (has_proxy)
        batch.push_back({portproxy_delete_command(forward)});
    if (may_have_rule)
        batch.push_back({firewall_delete_command(forward)});
    if (batch.empty())
        return success();
    auto run = run_elevated_batch(kTag, batch);
    if (!run)
        return std::move(run).error();
    // The only failure that leaves nothing behind: the firewall delete finding no rule, when it
    // ran because the listing could not tell. A port-proxy delete that fails, whatever it says,
    // may have left its rule published.
    const RunOutput& out = run->output;
    bool rule_was_gone = may_have_rule && run->failed_command == batch.size() - 1 &&
                         says_no_rule_matches(out.stderr_text);
    if (out.exit_code != 0 && !rule_was_gone)
        return error_message(
            fmt::format("could not remove the forwarding rule — {}", error_head(out)));
    return success();
}

Result<Forward> forward_for_distribution(std::string_view name, std::string_view listen_port,
                                         const std::optional<std::string>& connect_port) {
    auto listen = parse_port(listen_port);
    if (!listen)
        return std::move(listen).error();
    std::uint16_t connect = *listen;
    if (connect_port) {
        auto parsed = parse_port(*connect_port);
        if (!parsed)
            return std::move(parsed).error();
        connect = *parsed;
    }
    auto running = is_running(name);
    if (!running.ok())
        return std::move(running).error();
    if (!running.value())
        return error_message(
            fmt::format("{}: not running — start it before publishing a port", name));
    auto address = distribution_ipv4(name);
    if (!address)
        return std::move(address).error();
    if (!*address)
        return error_message(fmt::format("{}: has no IPv4 address yet", name));
    return Forward{"0.0.0.0", *listen, **address, connect};
}

} // namespace karv
