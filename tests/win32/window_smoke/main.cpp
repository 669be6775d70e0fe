// Opens the Win32 window with a small hand-built scene drawn through the Painter, for
// scripts/window_check.sh to screenshot and to end with ctrl-q (status 0). Prints "painted"
// after the first frame. Pressing a key is echoed to the output, so the check can see the
// window's keyboard notation.

#include "gui/toolkit/window.hpp"

#include <cstdio>

namespace {

using namespace karv::gui;

class Scene final : public WindowClient {
  public:
    explicit Scene(Window& window) : window_(window) {}

    void on_event(const WindowEvent& event) override {
        if (const auto* key = std::get_if<KeyDown>(&event)) {
            std::printf("key %s%s%s text \"%s\"\n", key->modifiers.ctrl ? "ctrl-" : "",
                        key->modifiers.alt ? "alt-" : "", key->key.c_str(), key->text.c_str());
            std::fflush(stdout);
            if (key->modifiers.ctrl && key->key == "q")
                window_.quit(0);
        } else if (std::holds_alternative<CloseRequested>(event)) {
            window_.quit(0);
        } else if (const auto* move = std::get_if<MouseMove>(&event)) {
            bool over = button_.contains(move->position);
            if (over != hovered_) {
                hovered_ = over;
                window_.set_cursor(over ? Cursor::PointingHand : Cursor::Arrow);
                window_.request_redraw();
            }
        }
    }

    void on_paint(Painter& p, Size size) override {
        const Font ui{FontFamily::Ui, 14, 400};
        const Font bold{FontFamily::Ui, 14, 700};
        const Font mono{FontFamily::Monospace, 12, 400};
        // Header bar with a title.
        p.fill_box({0, 0, size.width, 44}, {}, rgb(24, 24, 27));
        p.draw_text({16, 12, 300, 20}, "karv window check", bold, rgb(255, 255, 255),
                    TextFit::Clip);
        // A card with a shadow, a rounded border and text of several kinds.
        Rect card{40, 80, 420, 240};
        p.draw_shadow(card, {8, 8, 8, 8}, {Color{0, 0, 0, 90}, 0, 4, 16, 0});
        p.fill_box(card, {8, 8, 8, 8}, rgb(255, 255, 255));
        p.stroke_box(card, {8, 8, 8, 8}, {1, 1, 1, 1}, rgb(212, 212, 216));
        p.draw_text({56, 96, 380, 20}, "Machines", bold, rgb(24, 24, 27), TextFit::Clip);
        p.draw_text({56, 124, 140, 20}, "ubuntu-24.04-development-machine", ui, rgb(24, 24, 27),
                    TextFit::Ellipsis);
        p.draw_text({56, 152, 380, 80},
                    "Wrapped text: a machine named in any script draws, "
                    "Ελληνικά, кириллица, 日本語 where fonts allow.",
                    ui, rgb(113, 113, 122), TextFit::Wrap);
        p.draw_text({56, 240, 380, 20}, "[wsl2] memory=4GB", mono, rgb(24, 24, 27), TextFit::Clip);
        // A selected row: background and a 2 px accent bar on its left.
        p.fill_box({40, 340, 420, 28}, {}, rgb(219, 234, 254));
        p.stroke_box({40, 340, 420, 28}, {}, {0, 0, 0, 2}, rgb(37, 99, 235));
        p.draw_text({52, 345, 400, 20}, "selected row", ui, rgb(24, 24, 27), TextFit::Clip);
        // A button whose background changes under the pointer.
        p.fill_box(button_, {6, 6, 6, 6}, hovered_ ? rgb(228, 228, 231) : rgb(255, 255, 255));
        p.stroke_box(button_, {6, 6, 6, 6}, {1, 1, 1, 1}, rgb(212, 212, 216));
        p.draw_text({button_.x + 12, button_.y + 5, 100, 20}, "Refresh", ui, rgb(24, 24, 27),
                    TextFit::Clip);
        // Text cut by a clip: nothing of it shows right of x = 620.
        p.push_clip({500, 80, 120, 30});
        p.fill_box({500, 80, 400, 30}, {}, rgb(244, 244, 245));
        p.draw_text({504, 86, 400, 20}, "clipped text that runs on and on", ui, rgb(185, 28, 28),
                    TextFit::Clip);
        p.pop_clip();
        if (!painted_) {
            painted_ = true;
            std::printf("painted %.0fx%.0f\n", size.width, size.height);
            std::fflush(stdout);
        }
    }

  private:
    Window& window_;
    Rect button_{500, 140, 100, 30};
    bool hovered_ = false;
    bool painted_ = false;
};

} // namespace

int main() {
    auto window = open_window({"karv window check", {980, 660}, true});
    if (!window.ok()) {
        std::fprintf(stderr, "karv-window-smoke: %s\n", window.error().text().c_str());
        return 1;
    }
    Scene scene(**window);
    return (*window)->run(scene);
}
