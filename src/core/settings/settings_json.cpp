// settings.json as text: the strict reader and the hand-written writer.

#include "core/settings/settings.hpp"

#include "core/settings/json_tree.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace karv {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Reading fails as a whole: every reader returns false on a value of the wrong shape.
using Members = std::vector<std::pair<std::string, JsonNode>>;

bool read_string(const JsonNode& n, std::string& out) {
    if (n.type != JsonNode::Type::String)
        return false;
    out = n.text;
    return true;
}

bool read_bool(const JsonNode& n, bool& out) {
    if (n.type != JsonNode::Type::Bool)
        return false;
    out = n.boolean;
    return true;
}

bool read_port(const JsonNode& n, std::uint16_t& out) {
    std::uint64_t value;
    if (n.type == JsonNode::Type::Unsigned)
        value = n.unsigned_integer;
    else if (n.type == JsonNode::Type::Integer && n.integer >= 0)
        value = static_cast<std::uint64_t>(n.integer);
    else
        return false;
    if (value > 65535)
        return false;
    out = static_cast<std::uint16_t>(value);
    return true;
}

// The nearest 32-bit float of the number as written; too large a magnitude is infinite.
bool read_float(const JsonNode& n, float& out) {
    switch (n.type) {
    case JsonNode::Type::Integer:
        out = static_cast<float>(n.integer);
        return true;
    case JsonNode::Type::Unsigned:
        out = static_cast<float>(n.unsigned_integer);
        return true;
    case JsonNode::Type::Float: {
        const char* first = n.text.data();
        const char* last = first + n.text.size();
        auto [ptr, ec] = std::from_chars(first, last, out);
        if (ec == std::errc::result_out_of_range) {
            bool huge = !(std::fabs(n.number) < 1.0);
            float inf = std::numeric_limits<float>::infinity();
            bool negative = !n.text.empty() && n.text[0] == '-';
            out = huge ? (negative ? -inf : inf) : (negative ? -0.0f : 0.0f);
            return true;
        }
        if (ec != std::errc{} || ptr != last)
            out = static_cast<float>(n.number);
        return true;
    }
    default:
        return false;
    }
}

// An object read by its known keys: each may come once; unknown keys are skipped.
template <class Fn>
bool read_known_keys(const Members& members, const std::vector<std::string_view>& known, Fn&& fn) {
    std::vector<bool> seen(known.size(), false);
    for (const auto& [key, value] : members) {
        for (size_t k = 0; k < known.size(); ++k) {
            if (key != known[k])
                continue;
            if (seen[k])
                return false;
            seen[k] = true;
            if (!fn(k, value))
                return false;
        }
    }
    return true;
}

bool read_proxy(const JsonNode& n, Proxy& proxy) {
    auto field = [&](size_t index, const JsonNode& value) {
        switch (index) {
        case 0:
            return read_bool(value, proxy.enabled);
        case 1:
            return read_string(value, proxy.host);
        case 2:
            return read_string(value, proxy.port);
        case 3:
            return read_string(value, proxy.username);
        case 4:
            return read_string(value, proxy.password);
        default:
            return read_string(value, proxy.no_proxy);
        }
    };
    if (n.type == JsonNode::Type::Array) {
        if (n.items.size() > 6)
            return false;
        for (size_t i = 0; i < n.items.size(); ++i)
            if (!field(i, n.items[i]))
                return false;
        return true;
    }
    if (n.type != JsonNode::Type::Object)
        return false;
    return read_known_keys(n.members,
                           {"enabled", "host", "port", "username", "password", "no_proxy"}, field);
}

bool read_directories(const JsonNode& n, std::map<std::string, std::string>& out) {
    if (n.type != JsonNode::Type::Object)
        return false;
    for (const auto& [key, value] : n.members) {
        std::string dir;
        if (!read_string(value, dir))
            return false;
        out[key] = std::move(dir); // a later duplicate wins
    }
    return true;
}

bool read_saved_forward(const JsonNode& n, SavedForward& out) {
    if (n.type == JsonNode::Type::Array)
        return n.items.size() == 2 && read_string(n.items[0], out.distro) &&
               read_port(n.items[1], out.connect_port);
    if (n.type != JsonNode::Type::Object)
        return false;
    bool has_distro = false, has_port = false;
    bool ok =
        read_known_keys(n.members, {"distro", "connect_port"}, [&](size_t k, const JsonNode& v) {
            if (k == 0)
                return has_distro = read_string(v, out.distro);
            return has_port = read_port(v, out.connect_port);
        });
    return ok && has_distro && has_port;
}

bool read_forwards(const JsonNode& n, std::map<std::string, SavedForward>& out) {
    if (n.type != JsonNode::Type::Object)
        return false;
    for (const auto& [key, value] : n.members) {
        SavedForward forward;
        if (!read_saved_forward(value, forward))
            return false;
        out[key] = std::move(forward);
    }
    return true;
}

bool read_settings(const JsonNode& root, Settings& settings) {
    auto field = [&](size_t index, const JsonNode& value) {
        switch (index) {
        case 0:
            return read_proxy(value, settings.proxy);
        case 1:
            return read_directories(value, settings.directories);
        case 2:
            return read_forwards(value, settings.forwards);
        default:
            return read_float(value, settings.font_scale);
        }
    };
    if (root.type == JsonNode::Type::Array) {
        if (root.items.size() > 4)
            return false;
        for (size_t i = 0; i < root.items.size(); ++i)
            if (!field(i, root.items[i]))
                return false;
        return true;
    }
    if (root.type != JsonNode::Type::Object)
        return false;
    return read_known_keys(root.members, {"proxy", "directories", "forwards", "font_scale"}, field);
}

void write_json_string(std::string& out, std::string_view text) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// The shortest text that reads back as the same 32-bit float, always with a fraction.
std::string float_text(float value) {
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc{} ? ptr : buffer);
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";
    return text;
}

class Writer {
  public:
    std::string out;

    void open(int level, std::string_view key) {
        line(level);
        write_json_string(out, key);
        out += ": {";
    }
    void member(int level, std::string_view key, std::string_view raw_value) {
        line(level);
        write_json_string(out, key);
        out += ": ";
        out += raw_value;
    }
    void member_string(int level, std::string_view key, std::string_view value) {
        line(level);
        write_json_string(out, key);
        out += ": ";
        write_json_string(out, value);
    }
    void close(int level) {
        out += '\n';
        out.append(static_cast<size_t>(level) * 2, ' ');
        out += '}';
    }
    void comma() { out += ','; }

  private:
    void line(int level) {
        out += '\n';
        out.append(static_cast<size_t>(level) * 2, ' ');
    }
};

} // namespace

float normalise_font_scale(float scale) {
    if (!std::isfinite(scale))
        return 1.0f;
    if (scale < 0.7f)
        return 0.7f;
    if (scale > 2.5f)
        return 2.5f;
    return scale;
}

std::optional<Settings> parse_settings_json(std::string_view text) {
    if (text.starts_with(kUtf8Bom))
        text.remove_prefix(kUtf8Bom.size());
    auto root = parse_json_tree(text);
    if (!root)
        return std::nullopt;
    Settings settings;
    if (!read_settings(*root, settings))
        return std::nullopt;
    return settings;
}

std::string settings_json_text(const Settings& s) {
    Writer w;
    w.out = "{";
    w.open(1, "proxy");
    w.member(2, "enabled", s.proxy.enabled ? "true" : "false");
    w.comma();
    w.member_string(2, "host", s.proxy.host);
    w.comma();
    w.member_string(2, "port", s.proxy.port);
    w.comma();
    w.member_string(2, "username", s.proxy.username);
    w.comma();
    w.member_string(2, "password", "");
    w.comma();
    w.member_string(2, "no_proxy", s.proxy.no_proxy);
    w.close(1);
    w.comma();

    if (s.directories.empty()) {
        w.member(1, "directories", "{}");
    } else {
        w.open(1, "directories");
        bool first = true;
        for (const auto& [name, dir] : s.directories) {
            if (!first)
                w.comma();
            first = false;
            w.member_string(2, name, dir);
        }
        w.close(1);
    }
    w.comma();

    if (s.forwards.empty()) {
        w.member(1, "forwards", "{}");
    } else {
        w.open(1, "forwards");
        bool first = true;
        for (const auto& [port, forward] : s.forwards) {
            if (!first)
                w.comma();
            first = false;
            w.open(2, port);
            w.member_string(3, "distro", forward.distro);
            w.comma();
            w.member(3, "connect_port", std::to_string(forward.connect_port));
            w.close(2);
        }
        w.close(1);
    }
    w.comma();

    w.member(1, "font_scale", float_text(s.font_scale));
    w.out += "\n}";
    return std::move(w.out);
}

} // namespace karv
