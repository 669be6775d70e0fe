#include "gui/ui/blocks.hpp"
#include "gui/ui/palette.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace karv::gui {

namespace {

constexpr float kSelectionBar = 2;
constexpr float kRowTextSize = 0.875f * rem_px;
constexpr float kRowPaddingY = 0.25f * rem_px;

} // namespace

Element ui_table_header(const std::vector<Column>& columns) {
    Element header;
    header.flex_row()
        .padding_x(rem(0.75))
        .padding_y(rem(0.25))
        .border_bottom(1)
        .border_color(palette::border)
        .text_size(rem(0.875))
        .font_weight(700)
        .text_color(palette::muted_text);
    for (const auto& column : columns)
        header.child(div().width(px(column.width_px)).child(column.title));
    return header;
}

Element ui_cell(std::string text, float width_px) {
    return text_ellipsis(div().width(px(width_px)).overflow_hidden().child(std::move(text)));
}

Element ui_table_row(std::string id, bool selected) {
    Element row;
    row.id(std::move(id))
        .flex_row()
        .padding_x(rem(0.75))
        .padding_y(px(kRowPaddingY))
        .text_size(px(kRowTextSize))
        .text_color(palette::text)
        .cursor_pointer();
    // The selection bar takes its 2 px from the left padding, so the cells stay under their
    // column titles.
    if (selected)
        row.bg(palette::selection)
            .border_left(kSelectionBar)
            .padding_left(px(0.75f * rem_px - kSelectionBar))
            .border_color(palette::accent);
    else
        row.hover({.background = palette::light_background});
    return row;
}

std::size_t ui_table_rows_within(float height) {
    constexpr float floor = kRowTextSize + 2 * kRowPaddingY;
    if (!(height < static_cast<float>(std::numeric_limits<std::size_t>::max()) * floor))
        return std::numeric_limits<std::size_t>::max();
    // One more for a row the edge cuts through.
    return static_cast<std::size_t>(std::ceil(std::max(height, 0.0f) / floor)) + 1;
}

} // namespace karv::gui
