// The schedule kind of a task, read from its XML one tag at a time: the first trigger element
// decides, so the reader stops there and never needs the rest of the document.

#include "core/scheduler/tasks.hpp"

#include <array>
#include <utility>

namespace karv {
namespace {

// Names are compared whole, so the order of the entries does not matter. The CalendarTrigger
// element is not listed: the reader passes it, and the ScheduleBy element inside it decides.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kTriggerKinds{{
    {"TimeTrigger", "ONCE"},
    {"ScheduleByDay", "DAILY"},
    {"ScheduleByWeek", "WEEKLY"},
    {"BootTrigger", "ONSTART"},
    {"LogonTrigger", "ONLOGON"},
    {"ScheduleByMonth", "MONTHLY"},
}};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Drops a namespace prefix, so t:BootTrigger is looked up as BootTrigger. The comparison is
// case-sensitive, and an empty result means that the element is no trigger.
std::string_view kind_of(std::string_view name) {
    size_t colon = name.find(':');
    std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    for (auto [element, kind] : kTriggerKinds)
        if (local == element)
            return kind;
    return {};
}

// A minimal pull reader: markup is checked only as far as the search needs it (tags must be
// closed, end tags must name the element they close).
class TagReader {
  public:
    explicit TagReader(std::string_view text) : text_(text) {}

    // The kind of the first trigger element; empty at the end or on an error before one.
    std::string first_kind() {
        // Each pass either moves pos_ forward or returns, so the loop ends on malformed text too.
        while (pos_ < text_.size()) {
            if (text_[pos_] != '<') {
                size_t next = text_.find('<', pos_);
                pos_ = next == std::string_view::npos ? text_.size() : next;
                continue;
            }
            std::string_view rest = text_.substr(pos_);
            // Comments and CDATA must be tested before the plain <! branch, which would match them
            // too and could stop at a > inside them. Skipping them whole keeps a trigger name in a
            // comment from counting.
            if (rest.substr(0, 4) == "<!--") {
                if (!skip_past("-->"))
                    return {};
            } else if (rest.substr(0, 9) == "<![CDATA[") {
                if (!skip_past("]]>"))
                    return {};
            } else if (rest.substr(0, 2) == "<?") {
                if (!skip_past("?>"))
                    return {};
            } else if (rest.substr(0, 2) == "<!") {
                if (!skip_declaration())
                    return {};
            } else if (rest.substr(0, 2) == "</") {
                if (!end_tag())
                    return {};
            } else {
                std::string_view name;
                if (!start_tag(name))
                    return {};
                // The start tag alone decides, so a self-closing trigger element counts as well.
                if (auto kind = kind_of(name); !kind.empty())
                    return std::string(kind);
            }
        }
        return {};
    }

  private:
    std::string_view text_;
    // Where the unread text begins. The helpers below move it only when they succeed.
    size_t pos_ = 0;
    // Names of the elements still open, innermost last. They are views into the text, which must
    // therefore outlive the reader.
    std::vector<std::string_view> open_;

    bool skip_past(std::string_view end) {
        size_t at = text_.find(end, pos_);
        if (at == std::string_view::npos)
            return false;
        pos_ = at + end.size();
        return true;
    }

    // Brackets are counted because a DOCTYPE can hold declarations with a > of their own. In
    // <!DOCTYPE a [<!ENTITY b "c">]> the first > is met at depth 1 and passed over; the last one,
    // at depth 0, ends the declaration.
    bool skip_declaration() {
        int depth = 0;
        for (size_t i = pos_ + 2; i < text_.size(); ++i) {
            char c = text_[i];
            if (c == '[')
                ++depth;
            else if (c == ']')
                --depth;
            else if (c == '>' && depth <= 0) {
                pos_ = i + 1;
                return true;
            }
        }
        return false;
    }

    // Leaves i on the character that ended the name, or at the end of the text. The name may come
    // out empty, which start_tag refuses.
    std::string_view read_name(size_t& i) {
        size_t start = i;
        while (i < text_.size() && !is_space(text_[i]) && text_[i] != '>' && text_[i] != '/')
            ++i;
        return text_.substr(start, i - start);
    }

    bool end_tag() {
        size_t i = pos_ + 2;
        std::string_view name = read_name(i);
        while (i < text_.size() && is_space(text_[i]))
            ++i;
        // The emptiness test must come before back(), which is undefined on an empty vector.
        if (i >= text_.size() || text_[i] != '>' || open_.empty() || open_.back() != name)
            return false;
        open_.pop_back();
        pos_ = i + 1;
        return true;
    }

    bool start_tag(std::string_view& name) {
        size_t i = pos_ + 1;
        name = read_name(i);
        if (name.empty())
            return false;
        // Holds the quote character of the attribute value being read, or 0 outside one. In
        // a="x>y" the > does not end the tag, and a quote of the other kind is ordinary text.
        char quote = 0;
        for (; i < text_.size(); ++i) {
            char c = text_[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                // The name has at least one character, so i - 1 still lies inside the tag. An
                // element such as <a/> gets no end tag; pushed onto open_, it would make the next
                // end tag fail to match.
                bool empty_element = text_[i - 1] == '/';
                if (!empty_element)
                    open_.push_back(name);
                pos_ = i + 1;
                return true;
            }
        }
        return false;
    }
};

} // namespace

std::string parse_task_trigger(std::string_view xml) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    // A loop rather than a single test, so several marks in a row are removed.
    while (xml.substr(0, bom.size()) == bom)
        xml.remove_prefix(bom.size());
    return TagReader(xml).first_kind();
}

} // namespace karv
