// Opens the sample window for a look under X: prints the window-relative centre of a few
// elements after the first frame and every click by element id, closes the dialog on any of its
// buttons, and ends with status 0 on "ctrl-q" or the close button.
//   gui_smoke [--zoom F] [--no-dialog]

#include "sample_view.hpp"

#include "gui/toolkit/ui.hpp"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

using namespace karv::gui;

namespace {

const Node* find(const Node& node, std::string_view id) {
    if (node.id == id)
        return &node;
    for (const auto& child : node.children)
        if (const Node* found = find(child.node(), id))
            return found;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    sample::SampleState state;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--zoom") && i + 1 < argc)
            state.zoom = std::stof(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-dialog"))
            state.dialog = false;
    }
    for (int i = 1; i <= 45; ++i)
        state.log.push_back("line " + std::to_string(i) + ": wsl.exe --list --verbose");

    auto window = open_window({"karv smoke", {980, 660}, true});
    if (!window) {
        std::fprintf(stderr, "error: %s\n", window.error().text().c_str());
        return 1;
    }
    std::function<void()> report_places;
    bool reported = false;
    Ui ui(**window, [&] {
        // Posted from the first frame, so it runs once that frame is on screen.
        if (!std::exchange(reported, true))
            (*window)->post(report_places);
        return sample::sample_view(state);
    });
    state.clicked = [&](std::string id) {
        std::printf("clicked %s\n", id.c_str());
        std::fflush(stdout);
        if (id.starts_with("modal-"))
            state.dialog = false;
        ui.request_redraw();
    };
    (void)ui.bind("ctrl-q", [&] { (*window)->quit(0); });

    report_places = [&] {
        const auto& tree = ui.last_tree();
        if (!tree)
            return;
        for (const char* id : {"Network", "modal-ok", "menu-new", "modal-box"}) {
            if (const Node* node = find(tree->node(), id)) {
                const Rect& r = node->computed.rect;
                std::printf("at %s %d %d %d %d\n", id, static_cast<int>(r.x + r.width / 2),
                            static_cast<int>(r.y + r.height / 2), static_cast<int>(r.width),
                            static_cast<int>(r.height));
            }
        }
        std::printf("ready\n");
        std::fflush(stdout);
    };
    return (*window)->run(ui);
}
