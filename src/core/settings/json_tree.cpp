#include "core/settings/json_tree.hpp"

#include <nlohmann/json.hpp>

namespace karv {
namespace {

class TreeBuilder {
  public:
    using json = nlohmann::json;

    bool null() { return put(JsonNode{}); }
    bool boolean(bool value) {
        JsonNode n;
        n.type = JsonNode::Type::Bool;
        n.boolean = value;
        return put(std::move(n));
    }
    bool number_integer(json::number_integer_t value) {
        JsonNode n;
        n.type = JsonNode::Type::Integer;
        n.integer = value;
        return put(std::move(n));
    }
    bool number_unsigned(json::number_unsigned_t value) {
        JsonNode n;
        n.type = JsonNode::Type::Unsigned;
        n.unsigned_integer = value;
        return put(std::move(n));
    }
    bool number_float(json::number_float_t value, const std::string& text) {
        JsonNode n;
        n.type = JsonNode::Type::Float;
        n.number = value;
        n.text = text;
        return put(std::move(n));
    }
    bool string(std::string& value) {
        JsonNode n;
        n.type = JsonNode::Type::String;
        n.text = std::move(value);
        return put(std::move(n));
    }
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(JsonNode::Type::Object); }
    bool key(std::string& key) {
        keys_.back() = std::move(key);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(JsonNode::Type::Array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

    std::optional<JsonNode> take() {
        if (!done_)
            return std::nullopt;
        return std::move(root_);
    }

  private:
    std::vector<JsonNode> stack_;
    std::vector<std::string> keys_;
    JsonNode root_;
    bool done_ = false;

    bool open(JsonNode::Type type) {
        JsonNode n;
        n.type = type;
        stack_.push_back(std::move(n));
        keys_.emplace_back();
        return true;
    }
    bool close() {
        JsonNode n = std::move(stack_.back());
        stack_.pop_back();
        keys_.pop_back();
        return put(std::move(n));
    }
    bool put(JsonNode n) {
        if (stack_.empty()) {
            root_ = std::move(n);
            done_ = true;
        } else if (stack_.back().type == JsonNode::Type::Array) {
            stack_.back().items.push_back(std::move(n));
        } else {
            stack_.back().members.emplace_back(keys_.back(), std::move(n));
        }
        return true;
    }
};

} // namespace

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::optional<JsonNode> parse_json_tree(std::string_view text) {
    if (!valid_utf8(text))
        return std::nullopt;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") // the parser would skip a byte-order mark
        return std::nullopt;
    TreeBuilder builder;
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json,
                                           true, false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!parsed)
        return std::nullopt;
    return builder.take();
}

} // namespace karv
