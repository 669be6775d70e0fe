// The window frame around every page: the header with its menu and zoom buttons, the tabs, the
// page area, the log panel, the status bar, and the dialog layer above them all.

#include "gui/app/frame_actions.hpp"
#include "gui/app/karv.hpp"
#include "gui/modal/modal.hpp"
#include "gui/pages.hpp"
#include "gui/ui/blocks.hpp"
#include "gui/ui/palette.hpp"

#include <array>

namespace karv::gui {

namespace {

constexpr Color kLogBackground = rgb(28, 28, 31);
constexpr Color kLogText = rgb(212, 212, 216);
constexpr std::size_t kLogShown = 40;

constexpr std::array kPages = {Page::Machines, Page::Network, Page::Usb,
                               Page::Tasks,    Page::Disks,   Page::Settings};

Element page_body(const Karv& view, const std::weak_ptr<Karv>& self, float window_height) {
    switch (view.page) {
    case Page::Machines:
        return render_machines_page(view, self, window_height);
    case Page::Network:
        return render_network_page(view, self);
    case Page::Usb:
        return render_usb_page(view, self);
    case Page::Tasks:
        return render_tasks_page(view, self);
    case Page::Disks:
        return render_disks_page(view, self);
    case Page::Settings:
        return render_settings_page(view, self);
    }
    return div();
}

template <class Handler>
Element header_button(const char* id, const char* label, const std::weak_ptr<Karv>& self,
                      Handler handler) {
    return ui_button(id, label).on_click([self, handler] { handler(self); });
}

Element header_bar(const std::weak_ptr<Karv>& self) {
    return div()
        .flex_row()
        .items_center()
        .gap(rem(0.5))
        .padding_y(rem(0.25))
        .padding_x(rem(0.5))
        .bg(palette::light_background)
        .border_bottom(1)
        .border_color(palette::border)
        .child(header_button("menu-new", "New machine", self, on_new_machine_click))
        .child(header_button("menu-refresh", "Refresh", self, on_refresh_click))
        .child(header_button("menu-shutdown", "Shut down WSL", self, on_shutdown_click))
        .child(div().grow())
        .child(header_button("zoom-out", "A-", self, on_zoom_out_click))
        .child(header_button("zoom-reset", "A", self, on_zoom_reset_click))
        .child(header_button("zoom-in", "A+", self, on_zoom_in_click));
}

Element tab(Page page, bool active, const std::weak_ptr<Karv>& self) {
    std::string label(page_label(page));
    Element t = div()
                    .id(label)
                    .padding_x(rem(0.75))
                    .padding_y(rem(0.25))
                    .rounded_top(rem(0.375))
                    .cursor_pointer()
                    .child(label)
                    .on_click([self, page] { on_tab_click(self, page); });
    if (active)
        t.bg(palette::white).text_color(palette::text).border_top(2).border_color(palette::accent);
    else
        t.bg(palette::light_background).text_color(palette::muted_text);
    return t;
}

Element tab_strip(Page current, const std::weak_ptr<Karv>& self) {
    Element strip = div().flex_row().gap(rem(0.25)).padding_top(rem(0.5)).padding_x(rem(0.5)).bg(
        palette::light_background);
    for (Page page : kPages)
        strip.child(tab(page, page == current, self));
    return strip;
}

// The newest lines stand at the bottom edge; older ones leave at the top when they do not fit,
// so the line that tells of a failure is always the one in view.
Element log_panel(const std::vector<std::string>& log) {
    Element panel = font_monospace(div()
                                       .flex_col()
                                       .justify_end()
                                       .w_full()
                                       .height(px(160))
                                       .padding(rem(0.5))
                                       .bg(kLogBackground)
                                       .text_color(kLogText)
                                       .text_size(rem(0.875))
                                       .overflow_hidden());
    std::size_t first = log.size() > kLogShown ? log.size() - kLogShown : 0;
    for (std::size_t i = first; i < log.size(); ++i)
        panel.child(text(log[i]).shrink(0));
    return panel;
}

Element status_bar(const std::string& status) {
    return div()
        .flex_row()
        .items_center()
        .w_full()
        .padding_y(rem(0.25))
        .padding_x(rem(0.75))
        .bg(palette::light_background)
        .border_top(1)
        .border_color(palette::border)
        .text_size(rem(0.875))
        .text_color(palette::muted_text)
        .child(status);
}

} // namespace

Element Karv::render(const std::weak_ptr<Karv>& self, float window_height) const {
    Element body = page_body(*this, self, window_height);
    Element root = div()
                       .flex_col()
                       .size_full()
                       .bg(palette::light_background)
                       .text_color(palette::text)
                       .text_size(px(14 * font_scale));
    root.child(header_bar(self))
        .child(tab_strip(page, self))
        .child(div().flex_col().grow().overflow_hidden().bg(palette::white).child(std::move(body)))
        .child(log_panel(log))
        .child(status_bar(status_line));
    for (auto& layer : render_modal(*this, self))
        root.child(std::move(layer));
    return root;
}

} // namespace karv::gui
