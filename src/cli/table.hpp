#pragma once
// The console tables of every listing, and the aligned label block of `info`.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace karv::cli {

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

Table new_table(std::vector<std::string> header);
void add_table_row(Table& table, std::vector<std::string> cells);

// The rendered lines joined by line feeds (no final line feed). `width_limit` is the terminal
// width to fit into; none renders every column as wide as its widest cell.
std::string render_table(const Table& table, std::optional<std::size_t> width_limit = std::nullopt);
// Prints the rendered table and a line feed to standard output, fitted to the terminal when
// standard output is one.
void print_table(const Table& table);

using Pairs = std::vector<std::pair<std::string, std::string>>;
// One line per pair: the label padded to the longest label, two blanks, the value.
std::string render_pairs(const Pairs& pairs);
void print_pairs(const Pairs& pairs);

} // namespace karv::cli
