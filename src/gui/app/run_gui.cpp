#include "gui/app/run_gui.hpp"

#include "gui/app/actions.hpp"
#include "gui/app/end_process.hpp"
#include "gui/app/karv.hpp"
#include "gui/app/window_host.hpp"
#include "gui/toolkit/ui.hpp"

#include <fmt/format.h>

namespace karv::gui {

namespace {

// Runs the window's loop; its status once the loop has ended.
Result<int> run_window() {
    WindowOptions options;
    options.title = fmt::format(kWindowTitleTemplate, KARV_VERSION);
    options.size = {980, 660};
    options.centered = true;
    auto window = open_window(options);
    if (!window)
        return std::move(window).error();
    Window& w = **window;

    WindowUiHost host(w, system_path_picker(w));
    auto created = Karv::create(host);
    if (!created)
        return std::move(created).error();
    std::shared_ptr<Karv> view = std::move(*created);
    std::weak_ptr<Karv> handle = view;

    Ui ui(w, [&view, handle, &w] { return view->render(handle, w.client_size().height); });
    KARV_TRY(bind_keys(ui, handle, [&w] { w.quit(0); }));
    return w.run(ui);
}

} // namespace

Status run_gui() {
    auto status = run_window();
    if (!status)
        return std::move(status).error();
    // The worker may still be inside a job: the process ends here, before any static object
    // it might use is destroyed.
    end_process(*status);
}

} // namespace karv::gui
