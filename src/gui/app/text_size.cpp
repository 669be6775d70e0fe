#include "gui/app/karv.hpp"

#include <cmath>
#include <fmt/format.h>

namespace karv::gui {

void Karv::set_text_size(float scale) {
    const float result = normalise_font_scale(scale);
    if (std::fabs(result - font_scale) < 1.1920929e-7f)
        return;
    font_scale = result;
    Settings settings = load_settings();
    settings.font_scale = result;
    // The new size holds for this run even when it cannot be remembered.
    (void)save_settings(settings);
    status_line = fmt::format("Text size {}%", std::lround(result * 100.0f));
    host_->request_redraw();
}

} // namespace karv::gui
