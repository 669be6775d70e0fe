#pragma once
// JSON read into a tree that keeps every member of an object in order, duplicates included, so
// that readers can refuse a key given twice (the JSON library's own tree keeps one of them), and
// keeps the text of every number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace karv {

struct JsonNode {
    enum class Type { Null, Bool, Integer, Unsigned, Float, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    std::int64_t integer = 0;           // a negative integer
    std::uint64_t unsigned_integer = 0; // an integer from 0 up
    double number = 0;                  // a number with a fraction or an exponent, or a huge one
    std::string text;                   // a string's value, or a number as written
    std::vector<JsonNode> items;
    std::vector<std::pair<std::string, JsonNode>> members;
};

// Strict JSON (RFC 8259) in UTF-8: one value, nothing but white space around it, no comments,
// no byte-order mark, no lone surrogate in an escape. None when the text is not such JSON.
std::optional<JsonNode> parse_json_tree(std::string_view text);

bool valid_utf8(std::string_view text);

} // namespace karv
