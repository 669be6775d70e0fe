// Reading usbipd's `state` JSON and its `list` table.

#include "core/settings/json_tree.hpp"
#include "core/text/ascii.hpp"
#include "core/usb/usb.hpp"

#include <algorithm>
#include <array>

namespace karv {
namespace {

using text::is_space;
using text::lower;
using text::trim;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// usbipd writes no HardwareId: the vendor and product ids stand in the instance id,
// USB\VID_1A86&PID_7523\..., and `usbipd list` shows them as 1a86:7523.
std::string vid_pid_of_instance(std::string_view instance_id) {
    std::string id = lower(instance_id);
    auto four_hex = [&](std::string_view tag) -> std::optional<std::string> {
        size_t at = id.find(tag);
        if (at == std::string::npos || at + tag.size() + 4 > id.size())
            return std::nullopt;
        std::string digits = id.substr(at + tag.size(), 4);
        if (!std::all_of(digits.begin(), digits.end(), is_hex))
            return std::nullopt;
        return digits;
    };
    auto vid = four_hex("vid_");
    auto pid = four_hex("pid_");
    return vid && pid ? *vid + ":" + *pid : std::string();
}

// One device of the `state` document; false when the document is unusable.
bool read_state_device(const JsonNode& node, std::optional<UsbDevice>& out) {
    if (node.type != JsonNode::Type::Object)
        return false;
    std::vector<std::string_view> seen;
    std::optional<std::string> bus_id, persisted_guid, client_address;
    std::string description, hardware_id, instance_id;
    bool has_hardware_id = false;
    auto text_or_null = [](const JsonNode& v, std::optional<std::string>& into) {
        if (v.type == JsonNode::Type::Null) {
            into.reset();
            return true;
        }
        if (v.type != JsonNode::Type::String)
            return false;
        into = v.text;
        return true;
    };
    for (const auto& [key, value] : node.members) {
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return false;
        seen.push_back(key);
        bool ok = true;
        if (key == "BusId") {
            ok = text_or_null(value, bus_id);
        } else if (key == "Description") {
            ok = value.type == JsonNode::Type::String;
            description = value.text;
        } else if (key == "HardwareId") {
            ok = value.type == JsonNode::Type::String;
            hardware_id = value.text;
            has_hardware_id = true;
        } else if (key == "PersistedGuid") {
            ok = text_or_null(value, persisted_guid);
        } else if (key == "ClientIPAddress") {
            ok = text_or_null(value, client_address);
        } else if (key == "InstanceId" && value.type == JsonNode::Type::String) {
            // Not one of the keys the document is judged by: any other value is passed over.
            instance_id = value.text;
        }
        if (!ok)
            return false;
    }
    out.reset();
    if (!bus_id || bus_id->empty())
        return true;
    UsbDevice device;
    device.bus_id = *bus_id;
    device.description = description;
    device.hardware_id = has_hardware_id ? hardware_id : vid_pid_of_instance(instance_id);
    device.shared = persisted_guid && !persisted_guid->empty();
    device.attached = client_address && !client_address->empty();
    out = std::move(device);
    return true;
}

// Skips `count` characters of the class at `i`; returns how many there were.
template <class Pred> size_t skip(std::string_view s, size_t& i, Pred pred) {
    size_t start = i;
    while (i < s.size() && pred(s[i]))
        ++i;
    return i - start;
}

// The state texts usbipd writes in its last column, longest first where one ends another.
constexpr std::array<std::string_view, 6> kKnownStates{
    "not shared", "shared (forced)", "incompatible hub", "shared", "attached", "allowed"};

// Splits "<description>  <state>". A known state at the end after two or more blanks decides,
// because a description may itself hold two blanks in a row; otherwise the first run of two
// blanks ends the description.
std::optional<std::pair<std::string_view, std::string_view>>
split_description(std::string_view rest) {
    std::string low = lower(rest);
    for (std::string_view state : kKnownStates) {
        if (low.size() < state.size() + 3 ||
            low.compare(low.size() - state.size(), state.size(), state) != 0)
            continue;
        size_t end = rest.size() - state.size();
        if (is_space(rest[end - 1]) && is_space(rest[end - 2]))
            return std::pair{trim(rest.substr(0, end)), rest.substr(end)};
    }
    for (size_t i = 1; i + 1 < rest.size(); ++i) {
        if (is_space(rest[i]) && is_space(rest[i + 1])) {
            size_t j = i;
            while (j < rest.size() && is_space(rest[j]))
                ++j;
            if (j < rest.size())
                return std::pair{rest.substr(0, i), rest.substr(j)};
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

bool is_bus_id(std::string_view text) {
    size_t i = 0;
    if (skip(text, i, is_digit) == 0 || i == text.size() || text[i] != '-')
        return false;
    ++i;
    return skip(text, i, is_digit) > 0 && i == text.size();
}

std::vector<UsbDevice> usb_parse_state(std::string_view json) {
    auto root = parse_json_tree(json);
    if (!root || root->type != JsonNode::Type::Object)
        return {};
    const JsonNode* devices = nullptr;
    std::vector<std::string_view> seen;
    for (const auto& [key, value] : root->members) {
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return {};
        seen.push_back(key);
        if (key == "Devices")
            devices = &value;
    }
    if (!devices)
        return {};
    if (devices->type != JsonNode::Type::Array)
        return {};
    std::vector<UsbDevice> out;
    for (const auto& item : devices->items) {
        std::optional<UsbDevice> device;
        if (!read_state_device(item, device))
            return {};
        if (device)
            out.push_back(std::move(*device));
    }
    return out;
}

std::optional<UsbDevice> usb_parse_list_line(std::string_view line) {
    while (!line.empty() && is_space(line.back()))
        line.remove_suffix(1);
    size_t i = 0;
    size_t bus_start = 0;
    if (skip(line, i, is_digit) == 0 || i == line.size() || line[i] != '-')
        return std::nullopt;
    ++i;
    if (skip(line, i, is_digit) == 0)
        return std::nullopt;
    std::string_view bus_id = line.substr(bus_start, i - bus_start);
    if (skip(line, i, is_space) == 0)
        return std::nullopt;
    size_t vid_start = i;
    if (skip(line, i, is_hex) != 4 || i == line.size() || line[i] != ':')
        return std::nullopt;
    ++i;
    if (skip(line, i, is_hex) != 4)
        return std::nullopt;
    std::string_view vid_pid = line.substr(vid_start, i - vid_start);
    if (skip(line, i, is_space) == 0)
        return std::nullopt;
    auto parts = split_description(line.substr(i));
    if (!parts)
        return std::nullopt;
    std::string state = lower(trim(parts->second));
    UsbDevice device;
    device.bus_id = std::string(bus_id);
    device.description = std::string(trim(parts->first));
    device.hardware_id = std::string(vid_pid);
    // "Allowed" marks a device that a policy lets be shared but that is not bound yet.
    device.shared = state != "not shared" && state != "allowed";
    device.attached = state.rfind("attached", 0) == 0;
    return device;
}

std::vector<UsbDevice> usb_parse_list(std::string_view text) {
    std::vector<UsbDevice> out;
    for (auto line : text::split_lines(text)) {
        if (auto device = usb_parse_list_line(line))
            out.push_back(std::move(*device));
    }
    return out;
}

} // namespace karv
