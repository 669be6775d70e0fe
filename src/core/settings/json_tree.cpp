#include "core/settings/json_tree.hpp"

#include "core/text/ascii.hpp"
#include "core/text/unicode.hpp"

#include <charconv>
#include <limits>

namespace karv {
namespace {

// A recursive-descent reader of RFC 8259. Numbers keep their text, so that a number too large
// for a double is still a number (the JSON library refuses one), and a reader can take the
// nearest 32-bit float of the text itself.
class Parser {
  public:
    explicit Parser(std::string_view text) : s_(text) {}

    std::optional<JsonNode> document() {
        JsonNode root;
        skip_space();
        if (!value(root, 0))
            return std::nullopt;
        skip_space();
        if (i_ != s_.size())
            return std::nullopt;
        return root;
    }

  private:
    // Deeper nesting than any settings file needs is refused instead of exhausting the stack.
    static constexpr int kMaxDepth = 128;
    std::string_view s_;
    size_t i_ = 0;

    void skip_space() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }

    bool literal(std::string_view word) {
        if (s_.substr(i_, word.size()) != word)
            return false;
        i_ += word.size();
        return true;
    }

    bool value(JsonNode& out, int depth) {
        if (i_ >= s_.size() || depth > kMaxDepth)
            return false;
        switch (s_[i_]) {
        case '{':
            return object(out, depth);
        case '[':
            return array(out, depth);
        case '"':
            out.type = JsonNode::Type::String;
            return string(out.text);
        case 't':
            out.type = JsonNode::Type::Bool;
            out.boolean = true;
            return literal("true");
        case 'f':
            out.type = JsonNode::Type::Bool;
            out.boolean = false;
            return literal("false");
        case 'n':
            out.type = JsonNode::Type::Null;
            return literal("null");
        default:
            return number(out);
        }
    }

    bool object(JsonNode& out, int depth) {
        out.type = JsonNode::Type::Object;
        ++i_;
        skip_space();
        if (i_ < s_.size() && s_[i_] == '}') {
            ++i_;
            return true;
        }
        for (;;) {
            std::string key;
            if (i_ >= s_.size() || s_[i_] != '"' || !string(key))
                return false;
            skip_space();
            if (i_ >= s_.size() || s_[i_] != ':')
                return false;
            ++i_;
            skip_space();
            JsonNode member;
            if (!value(member, depth + 1))
                return false;
            out.members.emplace_back(std::move(key), std::move(member));
            skip_space();
            if (i_ < s_.size() && s_[i_] == ',') {
                ++i_;
                skip_space();
                continue;
            }
            if (i_ < s_.size() && s_[i_] == '}') {
                ++i_;
                return true;
            }
            return false;
        }
    }

    bool array(JsonNode& out, int depth) {
        out.type = JsonNode::Type::Array;
        ++i_;
        skip_space();
        if (i_ < s_.size() && s_[i_] == ']') {
            ++i_;
            return true;
        }
        for (;;) {
            JsonNode item;
            if (!value(item, depth + 1))
                return false;
            out.items.push_back(std::move(item));
            skip_space();
            if (i_ < s_.size() && s_[i_] == ',') {
                ++i_;
                skip_space();
                continue;
            }
            if (i_ < s_.size() && s_[i_] == ']') {
                ++i_;
                return true;
            }
            return false;
        }
    }

    bool hex4(char32_t& out) {
        if (i_ + 4 > s_.size())
            return false;
        out = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s_[i_++];
            int v = text::hex_digit_value(c);
            if (v < 0)
                return false;
            out = out * 16 + static_cast<char32_t>(v);
        }
        return true;
    }

    bool string(std::string& out) {
        ++i_; // the opening quote
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size())
                return false;
            char e = s_[i_++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                char32_t cp;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return false; // a trailing surrogate without its leading one
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    char32_t low;
                    if (s_.substr(i_, 2) != "\\u")
                        return false;
                    i_ += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                unicode::append_utf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool digits() {
        size_t start = i_;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
            ++i_;
        return i_ > start;
    }

    bool number(JsonNode& out) {
        size_t start = i_;
        bool negative = false;
        if (s_[i_] == '-') {
            negative = true;
            ++i_;
        }
        if (i_ < s_.size() && s_[i_] == '0')
            ++i_;
        else if (!digits())
            return false;
        bool integral = true;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (!digits())
                return false;
            integral = false;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-'))
                ++i_;
            if (!digits())
                return false;
            integral = false;
        }
        std::string_view text = s_.substr(start, i_ - start);
        out.text = std::string(text);
        const char* first = text.data();
        const char* last = first + text.size();
        if (integral && negative && std::from_chars(first, last, out.integer).ec == std::errc{}) {
            out.type = JsonNode::Type::Integer;
            return true;
        }
        if (integral && !negative &&
            std::from_chars(first, last, out.unsigned_integer).ec == std::errc{}) {
            out.type = JsonNode::Type::Unsigned;
            return true;
        }
        // A fraction, an exponent, or an integer too large for 64 bits.
        out.type = JsonNode::Type::Float;
        auto [ptr, ec] = std::from_chars(first, last, out.number);
        if (ec == std::errc::result_out_of_range) {
            bool tiny = text.find("e-") != std::string_view::npos ||
                        text.find("E-") != std::string_view::npos;
            double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
            out.number = negative ? -magnitude : magnitude;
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
    return Parser(text).document();
}

} // namespace karv
