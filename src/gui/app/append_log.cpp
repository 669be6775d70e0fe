#include "gui/app/karv.hpp"

namespace karv::gui {

void Karv::append_log(std::string_view text, bool partial) {
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    // A step reported as "... " in progress and its outcome " done." share one line.
    const bool continues = !partial && !log.empty() && log.back().ends_with("...") &&
                           !text.empty() && text.front() == ' ';
    if (continues)
        log.back() += text;
    else
        log.emplace_back(text);
    if (partial)
        return;
    if (log.size() > kLogLimit)
        log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() - kLogLimit));
}

} // namespace karv::gui
