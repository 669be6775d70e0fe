/*
 * Lays out tables and label blocks as text and hands the result to print_out. For a table,
 * render_table measures every column with column_widths, lets fit narrow them if a limit is given,
 * and passes the same widths to render_row for the header and each row, so the lines align with
 * the rules between them. The header alone sets the number of columns: a shorter row is filled up
 * with blanks and surplus cells are ignored. Sizes are unsigned, so the sums that subtract one
 * from the column count need the early return for an empty header.
 */
#include "cli/table.hpp"

#include "cli/dispatch.hpp"
#include "cli/text_width.hpp"
#include "core/platform/console.hpp"

#include <algorithm>
#include <numeric>

namespace karv::cli {

namespace {

constexpr std::string_view kThinRule = "\u2500";  // '─'
constexpr std::string_view kThickRule = "\u2550"; // '═'

// The result is never empty: empty text gives one empty line, and a trailing line feed gives an
// empty last line.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        auto end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

// The cell's text as lines of at most `width` columns: words fill a line greedily, a word
// wider than the line is cut between characters, and nothing is dropped. Only a character
// wider than the whole column makes a line wider than `width`.
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
    std::vector<std::string> out;
    for (const auto& line : split_lines(text)) {
        if (display_width(line) <= width) {
            out.push_back(line);
            continue;
        }
        // With width 5, "ab cdefghi no" becomes "ab", "cdefg" and "hi no": the long word first
        // flushes "ab", its full pieces go out directly, and its last piece stays open so that
        // "no" can join it (2 + 1 + 2 = 5).
        std::string current;
        std::size_t current_width = 0;
        auto flush = [&] {
            out.push_back(current);
            current.clear();
            current_width = 0;
        };
        std::size_t pos = 0;
        while (pos <= line.size()) {
            auto blank = line.find(' ', pos);
            std::string_view word = std::string_view(line).substr(pos, blank - pos);
            std::size_t word_width = display_width(word);
            std::size_t needed = current.empty() ? word_width : current_width + 1 + word_width;
            if (needed <= width) {
                if (!current.empty())
                    current += ' ';
                current += word;
                current_width = needed;
            } else {
                if (!current.empty())
                    flush();
                auto pieces = split_by_width(word, width);
                for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
                    out.push_back(pieces[i]);
                if (!pieces.empty()) {
                    current = pieces.back();
                    current_width = display_width(current);
                    if (current_width >= width)
                        flush();
                }
            }
            if (blank == std::string::npos)
                break;
            pos = blank + 1;
        }
        // A line made only of blanks can leave current empty; the second test then still yields
        // one line, so a cell always has something to render.
        if (!current.empty() || out.empty())
            out.push_back(current);
    }
    return out;
}

struct ColumnWidths {
    std::vector<std::size_t> natural; // the widest line of each column, header included
    std::vector<std::size_t> least;   // the widest single character of each column, at least 1
};

// Measures header and rows alike. A cell with line feeds counts by its widest line, not by its
// whole length.
ColumnWidths column_widths(const Table& table) {
    std::size_t n = table.header.size();
    ColumnWidths widths{std::vector<std::size_t>(n, 0), std::vector<std::size_t>(n, 1)};
    auto widen = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < n && i < cells.size(); ++i) {
            for (const auto& line : split_lines(cells[i]))
                widths.natural[i] = std::max(widths.natural[i], display_width(line));
            // Splitting at width 1 puts at most one character of nonzero width in each piece, so
            // the widest piece gives the widest character.
            for (const auto& piece : split_by_width(cells[i], 1))
                widths.least[i] = std::max(widths.least[i], display_width(piece));
        }
    };
    widen(table.header);
    for (const auto& row : table.rows)
        widen(row);
    return widths;
}

// Narrows the columns so the whole line fits `limit`: columns narrower than an even share keep
// their width, the others share what is left. A column never gets narrower than its widest
// character, so every line of the table keeps the same width.
std::vector<std::size_t> fit(const ColumnWidths& columns, std::size_t limit) {
    std::vector<std::size_t> widths = columns.natural;
    std::size_t n = widths.size();
    // Two padding blanks per column plus one blank between neighbours; render_row and the rule
    // length in render_table must agree with this sum.
    std::size_t chrome = 2 * n + (n - 1);
    std::size_t content = std::accumulate(widths.begin(), widths.end(), std::size_t{0});
    if (chrome + content <= limit)
        return widths;
    std::size_t budget = limit > chrome ? limit - chrome : 0;
    std::vector<bool> settled(n, false);
    std::size_t open = n;
    for (;;) {
        // Each settled column leaves a larger share for the rest, hence the repeated rounds. For
        // natural widths 4, 30, 50 and limit 61, the budget is 61 - 8 = 53 and the share 17, so 4
        // settles; the next share is 49 / 2 = 24 and nothing more settles. The budget cannot go
        // below zero, as every settled width is at most the share.
        std::size_t share = open ? budget / open : 0;
        bool changed = false;
        for (std::size_t i = 0; i < n; ++i)
            if (!settled[i] && widths[i] <= share) {
                settled[i] = true;
                budget -= widths[i];
                --open;
                changed = true;
            }
        if (!changed || open == 0)
            break;
    }
    // Reached when all columns are empty and the limit is below the chrome; returning here also
    // avoids dividing by zero.
    if (open == 0)
        return widths;
    std::size_t share = budget / open;
    std::size_t extra = budget % open;
    for (std::size_t i = 0; i < n; ++i)
        if (!settled[i]) {
            // The remainder goes out one column at a time from the left, so 49 over two columns
            // gives 25 and 24. The lower bound wins over the limit, so a very narrow terminal can
            // get a table wider than itself.
            widths[i] = std::max(columns.least[i], share + (extra ? 1 : 0));
            if (extra)
                --extra;
        }
    return widths;
}

std::string repeat(std::string_view piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

// One row of cells as text lines: each cell a blank, its text padded to the column, a blank;
// cells joined by one blank (the separator column has no character of its own).
void render_row(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
                std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> wrapped;
    std::size_t height = 1;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        wrapped.push_back(wrap(i < cells.size() ? cells[i] : std::string(), widths[i]));
        height = std::max(height, wrapped.back().size());
    }
    // The tallest cell sets the height; cells with fewer lines are padded with blanks to keep
    // later columns in place.
    for (std::size_t row = 0; row < height; ++row) {
        std::string line;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            if (i != 0)
                line += ' ';
            std::string text = row < wrapped[i].size() ? wrapped[i][row] : std::string();
            line += ' ';
            line += text;
            // The min keeps the unsigned subtraction from wrapping around when a line is wider
            // than its column.
            line += std::string(widths[i] - std::min(widths[i], display_width(text)), ' ');
            line += ' ';
        }
        lines.push_back(std::move(line));
    }
}

} // namespace

Table new_table(std::vector<std::string> header) {
    return Table{std::move(header), {}};
}

void add_table_row(Table& table, std::vector<std::string> cells) {
    table.rows.push_back(std::move(cells));
}

std::string render_table(const Table& table, std::optional<std::size_t> width_limit) {
    if (table.header.empty())
        return {};
    auto columns = column_widths(table);
    // Without a limit, cells break only at their own line feeds, since no line exceeds its
    // column's natural width.
    auto widths = width_limit ? fit(columns, *width_limit) : columns.natural;
    std::size_t length = std::accumulate(widths.begin(), widths.end(), std::size_t{0}) +
                         2 * widths.size() + (widths.size() - 1);

    std::vector<std::string> lines;
    lines.push_back(repeat(kThinRule, length));
    render_row(table.header, widths, lines);
    lines.push_back(repeat(kThickRule, length));
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        if (r != 0)
            lines.push_back(repeat(kThinRule, length));
        render_row(table.rows[r], widths, lines);
    }
    lines.push_back(repeat(kThinRule, length));

    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0)
            out += '\n';
        out += lines[i];
    }
    return out;
}

void print_table(const Table& table) {
    print_out(render_table(table, platform::stdout_terminal_width()) + "\n");
}

std::string render_pairs(const Pairs& pairs) {
    // Labels are measured in characters, not bytes: with "Name" and "Version" the width is 7, so
    // "Name" gets three blanks before the two-blank gap. Values are neither measured nor wrapped.
    std::size_t width = 0;
    for (const auto& [label, value] : pairs)
        width = std::max(width, char_count(label));
    std::string out;
    for (const auto& [label, value] : pairs) {
        out += label;
        out += std::string(width - char_count(label), ' ');
        out += "  ";
        out += value;
        out += '\n';
    }
    return out;
}

void print_pairs(const Pairs& pairs) {
    print_out(render_pairs(pairs));
}

} // namespace karv::cli
