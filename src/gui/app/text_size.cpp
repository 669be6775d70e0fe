#include "gui/app/karv.hpp"

#include <chrono>
#include <cmath>
#include <fmt/format.h>

namespace karv::gui {

namespace {

constexpr std::chrono::milliseconds kTextSizeSaveWait{100};

} // namespace

void Karv::set_text_size(float scale) {
    const float result = normalise_font_scale(scale);
    if (std::fabs(result - font_scale) < 1.1920929e-7f)
        return;
    font_scale = result;
    // The new size holds for this run even when it cannot be remembered, and the UI thread does
    // not wait on another program: while settings.json is held elsewhere past the wait, the
    // save is skipped.
    (void)try_update_settings(kTextSizeSaveWait, [&](Settings& settings) {
        settings.font_scale = result;
        return success();
    });
    status_line = fmt::format("Text size {}%", std::lround(result * 100.0f));
    host_->request_redraw();
}

} // namespace karv::gui
