#pragma once
// Port forwarding: the Windows port proxy (netsh interface portproxy, IPv4 to IPv4) and the
// inbound firewall rule that admits what it relays.

#include "core/elevation/elevated_batch.hpp"
#include "core/error.hpp"
#include "core/process/runner.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karv {

struct Forward {
    std::string listen_address;
    std::uint16_t listen_port = 0;
    std::string connect_address;
    std::uint16_t connect_port = 0;
    bool operator==(const Forward&) const = default;
};

// "0.0.0.0:8080 -> 172.20.1.2:80"
std::string forward_text(const Forward& forward);
// "karv 8080"
std::string firewall_rule_name(std::uint16_t listen_port);

Result<std::uint16_t> parse_port(std::string_view text);
Result<std::string> parse_ipv4(std::string_view text);
// The v4tov4 rules of netsh's listing, in its order; rows that are not rules are skipped.
std::vector<Forward> parse_portproxy_show(std::string_view text);

// The rules netsh lists; a netsh that cannot run, fails, dies or answers what cannot be read is
// the error "netsh interface portproxy show failed — {netsh's first lines}".
Result<std::vector<Forward>> list_forwards();
// What netsh says of the inbound firewall rule of a listen port. It writes its errors (a
// stopped firewall service, say) exactly as it refuses a name that no rule has: on standard
// output with exit code 1. So only that refusal, word for word, says the rule is gone; every
// other answer (an error, a crash, unreadable text) leaves it open. The error is the runner's
// only (netsh cannot be started).
enum class RuleAnswer { Present, Absent, Unknown };
Result<RuleAnswer> firewall_rule_answer(std::uint16_t listen_port);
Args portproxy_delete_command(const Forward& forward);
Args firewall_delete_command(const Forward& forward);
// The commands of the adding batch. It deletes the rules of the same listen port first (a
// missing one is no failure); the undo commands delete what the adding made.
std::vector<BatchCommand> add_forward_batch(const Forward& forward, bool firewall);
std::vector<Args> add_forward_undo(const Forward& forward, bool firewall);
// One elevated batch each, tagged "karv-forward". Adding is all or nothing: when a step fails,
// the batch deletes what it had added, and the error quotes the failing command's output.
// Removing deletes every rule that may still be there: a firewall rule whose absence netsh did
// not confirm is deleted too, and that delete failing fails the removal. The firewall rule of a
// port goes only with the port's last port-proxy rule: a rule of another listen address on the
// same port keeps it. When nothing can be left it succeeds without a batch.
Status add_forward(const Forward& forward, bool firewall);
Status remove_forward(const Forward& forward, bool firewall);
// Checks and looks up only: the rule from every local address to the running distribution.
Result<Forward> forward_for_distribution(std::string_view name, std::string_view listen_port,
                                         const std::optional<std::string>& connect_port);

} // namespace karv
