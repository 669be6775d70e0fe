#include "gui/toolkit/text_cut.hpp"

namespace karv::gui {

std::vector<std::size_t> utf8_boundaries(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80)
            starts.push_back(i);
    }
    starts.push_back(text.size());
    return starts;
}

std::string cut_with_ellipsis(std::string_view text, float max_width,
                              const std::function<float(std::string_view)>& width_of) {
    if (width_of(text) <= max_width)
        return std::string(text);
    // The widths of growing starts only grow, so the longest fitting start is found by halving.
    auto starts = utf8_boundaries(text);
    std::size_t low = 0; // index into starts: this many characters are known to fit
    std::size_t high = starts.size() - 1;
    auto fits = [&](std::size_t count) {
        std::string candidate(text.substr(0, starts[count]));
        candidate += ellipsis;
        return width_of(candidate) <= max_width;
    };
    while (low < high) {
        std::size_t mid = (low + high + 1) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid - 1;
    }
    std::string cut(text.substr(0, starts[low]));
    while (!cut.empty() && cut.back() == ' ')
        cut.pop_back();
    cut += ellipsis;
    return cut;
}

} // namespace karv::gui
