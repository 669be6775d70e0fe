#include "gui/app/field_view.hpp"

#include "gui/input/text_field_view.hpp"

namespace karv::gui {

Element render_text_field(const Karv& view, const std::weak_ptr<Karv>& handle,
                          TextField Karv::*field) {
    return text_field_element(view.*field, [handle, field](const KeyDown& event) {
        auto karv = handle.lock();
        if (karv && ((*karv).*field).on_key_down(event))
            karv->host().request_redraw();
    });
}

} // namespace karv::gui
