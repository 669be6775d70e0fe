#include "gui/app/karv.hpp"
#include "gui/pages.hpp"

namespace karv::gui {

// Not drawn yet: an empty page area.
Element render_settings_page(const Karv&, const std::weak_ptr<Karv>&) {
    return div().size_full();
}

} // namespace karv::gui
