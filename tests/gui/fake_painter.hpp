/*
 * Stands in for the real painter and window so that layout, drawing and events can be tested
 * without a screen. Text is measured and cut by one width rule, so the sizes that layout gets from
 * measure_text agree with what draw_text later records. Drawing calls append to a list in call
 * order, which tests search or compare. The window owns its painter and stores timer and posted
 * tasks without running them; a test that needs one must call it itself.
 */
#pragma once
// A painter for headless tests: every character advances half the font size, a line is 1.25
// times the font size high, and every call is recorded.

#include "gui/toolkit/painter.hpp"
#include "gui/toolkit/text_cut.hpp"
#include "gui/toolkit/window.hpp"

#include <optional>
#include <string>
#include <vector>

namespace karv::gui::testing {

// Which fields carry meaning depends on kind: a PopClip sets nothing else, a PushClip only the
// box, and only Text fills text, font, fit and shown. The rest keep their defaults.
struct PaintOp {
    enum class Kind { Fill, Stroke, Shadow, Text, PushClip, PopClip };
    Kind kind;
    Rect box;
    Color color;
    Corners radii;
    Edges widths;
    std::string text;
    Font font;
    TextFit fit = TextFit::Wrap;
    // The text as a painter shows it: cut to the box's width with "…" when the fit says so.
    std::string shown;
    // For a shadow: the part the caller paints over at once, which the painter may leave out.
    std::optional<Rect> hidden;
};

class FakePainter : public Painter {
  public:
    static float advance(const Font& font) { return font.size_px / 2; }

    // The boundaries must include both ends of the line, hence the minus one: "abc" has four, so
    // at 14 px it is 3 * 7 = 21 px wide.
    static float line_width(std::string_view line, const Font& font) {
        return static_cast<float>(utf8_boundaries(line).size() - 1) * advance(font);
    }

    // Greedy word wrap at spaces; hard line breaks at "\n".
    static std::vector<std::string> wrap(std::string_view text, const Font& font,
                                         std::optional<float> width) {
        // Each outer pass handles one paragraph and pushes at least one line, so empty text gives
        // one empty line and "a\n" gives two lines.
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (true) {
            std::size_t end = text.find('\n', start);
            std::string_view paragraph =
                text.substr(start, end == std::string_view::npos ? text.npos : end - start);
            std::string line;
            std::size_t pos = 0;
            // The test is <= so that a trailing space still yields a last, empty word, and an
            // empty paragraph gets its one pass.
            while (pos <= paragraph.size()) {
                std::size_t space = paragraph.find(' ', pos);
                std::string_view word = paragraph.substr(
                    pos, space == std::string_view::npos ? paragraph.npos : space - pos);
                std::string candidate =
                    line.empty() ? std::string(word) : line + " " + std::string(word);
                // A word wider than the limit stays whole on its own line, because an empty line
                // never breaks. The 0.01 absorbs float rounding. At 14 px "aa bb" is 35 px wide:
                // it fits a width of 35 and splits at 30.
                if (width && !line.empty() && line_width(candidate, font) > *width + 0.01f) {
                    lines.push_back(line);
                    line = std::string(word);
                } else {
                    line = candidate;
                }
                if (space == std::string_view::npos)
                    break;
                pos = space + 1;
            }
            lines.push_back(line);
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
        return lines;
    }

    Size measure_text(std::string_view text, const Font& font,
                      std::optional<float> wrap_width) override {
        auto lines = wrap(text, font, wrap_width);
        float widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, line_width(line, font));
        // With "aa bb" at 14 px wrapped to 30, this gives 14 wide and 2 * 17.5 = 35 high.
        return {widest, static_cast<float>(lines.size()) * line_height(font)};
    }
    float line_height(const Font& font) override { return font.size_px * 1.25f; }

    void fill_box(const Rect& box, const Corners& radii, Color color) override {
        ops.push_back({PaintOp::Kind::Fill, box, color, radii});
    }
    void stroke_box(const Rect& box, const Corners& radii, const Edges& widths,
                    Color color) override {
        PaintOp op{PaintOp::Kind::Stroke, box, color, radii};
        op.widths = widths;
        ops.push_back(op);
    }
    void draw_shadow(const Rect& box, const Corners& radii, const BoxShadow& shadow) override {
        // Only the shadow's color is recorded, not its other settings.
        ops.push_back({PaintOp::Kind::Shadow, box, shadow.color, radii});
    }
    void draw_shadow_around(const Rect& box, const Corners& radii, const BoxShadow& shadow,
                            const Rect& hidden) override {
        draw_shadow(box, radii, shadow);
        // Relies on draw_shadow having just appended its op; an override that appends nothing
        // would make this mark the wrong one.
        ops.back().hidden = hidden;
    }
    void push_clip(const Rect& clip) override { ops.push_back({PaintOp::Kind::PushClip, clip}); }
    void pop_clip() override { ops.push_back({PaintOp::Kind::PopClip}); }
    void draw_text(const Rect& box, std::string_view text, const Font& font, Color color,
                   TextFit fit) override {
        PaintOp op{PaintOp::Kind::Text, box, color};
        op.text = std::string(text);
        op.font = font;
        op.fit = fit;
        // The cut is measured with the same font and width rule as layout. Wrapped text is not
        // split here: shown is then the whole text.
        op.shown = fit == TextFit::Ellipsis
                       ? cut_with_ellipsis(text, box.width,
                                           [&](std::string_view t) { return line_width(t, font); })
                       : op.text;
        ops.push_back(op);
    }

    // Looks for the full text, not the cut one, and returns the first match in drawing order. The
    // pointer goes stale once another call is recorded or ops is cleared.
    const PaintOp* text_op(std::string_view text) const {
        for (const auto& op : ops)
            if (op.kind == PaintOp::Kind::Text && op.text == text)
                return &op;
        return nullptr;
    }

    // Grows until a test clears it, so clear it before recording a drawing that is to be looked at
    // alone.
    std::vector<PaintOp> ops;
};

// A window that only records what the UI layer asks of it.
class FakeWindow : public Window {
  public:
    void set_title(std::string_view title) override { this->title = std::string(title); }
    Size client_size() const override { return size; }
    Rect primary_display_bounds() const override { return {0, 0, 1920, 1080}; }
    void set_cursor(Cursor c) override { cursor = c; }
    Painter& painter() override { return fake_painter; }
    void request_redraw() override { ++redraws; }
    void start_timer(std::chrono::milliseconds, std::function<void()> task) override {
        // The interval is dropped; the task is kept for the test to call.
        timers.push_back(std::move(task));
    }
    void post(std::function<void()> task) override { posted.push_back(std::move(task)); }
    // Returns at once without handling events, with the status of an earlier quit or 0.
    int run(WindowClient&) override { return status; }
    void quit(int s) override {
        quit_called = true;
        status = s;
    }

    std::string title;
    Size size{980, 660};
    Cursor cursor = Cursor::Arrow;
    FakePainter fake_painter;
    int redraws = 0;
    std::vector<std::function<void()>> timers;
    std::vector<std::function<void()>> posted;
    bool quit_called = false;
    int status = 0;
};

} // namespace karv::gui::testing
