// The Direct2D painter drawing into memory: colours of boxes and borders, text inside its box,
// the ellipsis of cut text, clips and shadows, and the fonts it picks.

#include "canvas.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace karv::win32_test {
namespace {

using namespace gui;

constexpr Color white = rgb(255, 255, 255);
constexpr Color fill = rgb(219, 234, 254);
constexpr Color border = rgb(37, 99, 235);
const Font ui_font{FontFamily::Ui, 16, 400};

struct BoxCase {
    const char* name;
    Corners radii;
    Edges widths;
};

TEST(Painter, FillsBoxesAndDrawsEachBorderSideInsideTheBox) {
    KARV_CANVAS(canvas, 200, 160);
    const BoxCase cases[] = {
        {"square, 1 px", {}, {1, 1, 1, 1}},
        {"square, a width per side", {}, {2, 4, 6, 8}},
        {"rounded alike", {10, 10, 10, 10}, {3, 3, 3, 3}},
        {"a radius per corner", {0, 12, 4, 20}, {4, 4, 4, 4}},
        {"left bar only", {}, {0, 0, 0, 2}},
    };
    const Rect box{40, 30, 120, 100};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->draw([&](Painter& p) {
            p.fill_box(box, c.radii, fill);
            p.stroke_box(box, c.radii, c.widths, border);
        });
        // Pixel centres half a pixel inside each side's border, and just past it.
        const int mid_x = 100;
        const int mid_y = 80;
        EXPECT_EQ(canvas->pixel(mid_x, mid_y), fill);
        if (c.widths.top > 0) {
            EXPECT_EQ(canvas->pixel(mid_x, 30), border);
            EXPECT_EQ(canvas->pixel(mid_x, 30 + static_cast<int>(c.widths.top)), fill);
        } else {
            EXPECT_EQ(canvas->pixel(mid_x, 30), fill);
        }
        if (c.widths.left > 0) {
            EXPECT_EQ(canvas->pixel(40, mid_y), border);
            EXPECT_EQ(canvas->pixel(40 + static_cast<int>(c.widths.left), mid_y), fill);
        }
        if (c.widths.right > 0) {
            EXPECT_EQ(canvas->pixel(159, mid_y), border);
            EXPECT_EQ(canvas->pixel(159 - static_cast<int>(c.widths.right), mid_y), fill);
        }
        if (c.widths.bottom > 0) {
            EXPECT_EQ(canvas->pixel(mid_x, 129), border);
            EXPECT_EQ(canvas->pixel(mid_x, 129 - static_cast<int>(c.widths.bottom)), fill);
        }
        // Nothing outside the box.
        EXPECT_EQ(canvas->pixel(39, mid_y), white);
        EXPECT_EQ(canvas->pixel(160, mid_y), white);
        EXPECT_EQ(canvas->pixel(mid_x, 29), white);
        EXPECT_EQ(canvas->pixel(mid_x, 130), white);
        // A rounded corner leaves the box's corner pixel empty; a square one fills it.
        EXPECT_EQ(canvas->pixel(40, 30) == white, c.radii.top_left > 0);
        EXPECT_EQ(canvas->pixel(159, 129) == white, c.radii.bottom_right > 0);
    }
}

// The columns of `canvas` holding dark pixels between rows top and bottom.
std::pair<int, int> ink_columns(const Canvas& canvas, int top, int bottom) {
    int first = canvas.width();
    int last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.dark(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

TEST(Painter, DrawsTextInsideItsBoxAndMeasuresWhatItDraws) {
    KARV_CANVAS(canvas, 300, 80);
    const Rect box{20, 20, 260, 40};
    const std::string text = "Machines 24.04";
    canvas->draw([&](Painter& p) { p.draw_text(box, text, ui_font, rgb(0, 0, 0), TextFit::Clip); });
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < canvas->height(); ++y)
        for (int x = 0; x < canvas->width(); ++x)
            if (canvas->dark(x, y))
                ++(box.contains({x + 0.5f, y + 0.5f}) ? inside : outside);
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);

    auto [first, last] = ink_columns(*canvas, 0, canvas->height());
    Size measured = canvas->painter().measure_text(text, ui_font, std::nullopt);
    EXPECT_NEAR(last + 1 - first, measured.width, 4);
    EXPECT_NEAR(measured.height, canvas->painter().line_height(ui_font), 0.5);
}

TEST(Painter, WrapsToTheGivenWidthAndKeepsShortTextOnOneLine) {
    KARV_CANVAS(canvas, 10, 10);
    Painter& p = canvas->painter();
    const std::string text = "one two three four five six seven eight";
    Size line = p.measure_text(text, ui_font, std::nullopt);
    Size wrapped = p.measure_text(text, ui_font, line.width / 2);
    EXPECT_LE(wrapped.width, line.width / 2);
    EXPECT_GE(wrapped.height, 2 * p.line_height(ui_font) - 0.5);
    Size roomy = p.measure_text(text, ui_font, line.width + 50);
    EXPECT_NEAR(roomy.height, line.height, 0.5);
}

TEST(Painter, EndsCutTextWithAnEllipsisWithinTheBox) {
    KARV_CANVAS(canvas, 300, 60);
    // Capital M is ink from the baseline to the cap height; the ellipsis only near the baseline.
    const std::string text = "MMMMMMMMMMMMMMMMMMMMMMMM";
    const Rect box{10, 10, 140, 30};
    const int line = static_cast<int>(canvas->painter().line_height(ui_font));
    const float ellipsis =
        canvas->painter().measure_text("\xE2\x80\xA6", ui_font, std::nullopt).width;

    canvas->draw(
        [&](Painter& p) { p.draw_text(box, text, ui_font, rgb(0, 0, 0), TextFit::Ellipsis); });
    auto [first, last] = ink_columns(*canvas, 0, canvas->height());
    ASSERT_GE(last, 0) << "nothing drawn";
    EXPECT_LE(last, box.right());
    // Rows of the capital letters' upper half: the ellipsis's columns hold no ink there, while
    // the rows near the baseline do.
    int upper_top = 10 + line / 4;
    int upper_bottom = 10 + line / 2;
    int tail_first = last + 1 - static_cast<int>(ellipsis * 0.8f);
    int upper_ink = 0;
    for (int y = upper_top; y < upper_bottom; ++y)
        for (int x = tail_first; x <= last; ++x)
            upper_ink += canvas->dark(x, y);
    EXPECT_EQ(upper_ink, 0) << "the text's end is not an ellipsis";
    auto [tail_ink_first, tail_ink_last] = ink_columns(*canvas, upper_bottom, 10 + line);
    EXPECT_GE(tail_ink_last, tail_first);

    // The same text cut by a clip instead ends in letters: ink in those upper rows.
    canvas->draw([&](Painter& p) {
        p.push_clip(box);
        p.draw_text(box, text, ui_font, rgb(0, 0, 0), TextFit::Clip);
        p.pop_clip();
    });
    upper_ink = 0;
    for (int y = upper_top; y < upper_bottom; ++y)
        for (int x = tail_first; x <= last; ++x)
            upper_ink += canvas->dark(x, y);
    EXPECT_GT(upper_ink, 0);
}

TEST(Painter, ShortTextGetsNoEllipsis) {
    KARV_CANVAS(canvas, 300, 60);
    const Rect box{10, 10, 200, 30};
    canvas->draw(
        [&](Painter& p) { p.draw_text(box, "MM", ui_font, rgb(0, 0, 0), TextFit::Ellipsis); });
    auto [first, last] = ink_columns(*canvas, 0, canvas->height());
    Size measured = canvas->painter().measure_text("MM", ui_font, std::nullopt);
    EXPECT_NEAR(last + 1 - first, measured.width, 4);
}

TEST(Painter, DrawsNothingOutsideNestedClips) {
    KARV_CANVAS(canvas, 200, 100);
    canvas->draw([&](Painter& p) {
        p.push_clip({20, 20, 100, 60});
        p.push_clip({60, 0, 200, 100}); // intersects with the first: x 60..120, y 20..80
        p.fill_box({0, 0, 200, 100}, {}, border);
        p.draw_text({0, 30, 200, 30}, "clipped clipped clipped clipped", ui_font, rgb(0, 0, 0),
                    TextFit::Clip);
        p.pop_clip();
        p.pop_clip();
        // After the pops, drawing reaches the whole canvas again.
        p.fill_box({190, 90, 10, 10}, {}, fill);
    });
    for (int y = 0; y < canvas->height(); ++y)
        for (int x = 0; x < canvas->width(); ++x) {
            bool in_clip = x >= 60 && x < 120 && y >= 20 && y < 80;
            bool in_last = x >= 190 && y >= 90;
            if (!in_clip && !in_last && canvas->pixel(x, y) != white)
                FAIL() << "drawn outside the clip at " << x << "," << y;
        }
    EXPECT_EQ(canvas->pixel(61, 21), border);
    EXPECT_EQ(canvas->pixel(195, 95), fill);
}

TEST(Painter, ShadowsFadeOutsideTheBoxAndFollowTheOffset) {
    KARV_CANVAS(canvas, 200, 200);
    const Rect box{60, 60, 80, 80};
    canvas->draw([&](Painter& p) {
        p.draw_shadow(box, {8, 8, 8, 8}, {Color{0, 0, 0, 128}, 0, 10, 12, 0});
    });
    auto shade = [&](int x, int y) { return 255 - canvas->pixel(x, y).g; };
    EXPECT_GT(shade(100, 110), 40);              // under the box
    EXPECT_GT(shade(100, 145), shade(100, 160)); // fading below it
    EXPECT_GT(shade(100, 145), shade(100, 55));  // the offset moves it down
    EXPECT_EQ(shade(100, 199), 0);               // far away: nothing
    EXPECT_EQ(shade(5, 100), 0);
    // The same shadow again comes from the cache and looks the same.
    Color before = canvas->pixel(100, 145);
    canvas->draw([&](Painter& p) {
        p.draw_shadow(box, {8, 8, 8, 8}, {Color{0, 0, 0, 128}, 0, 10, 12, 0});
    });
    EXPECT_EQ(canvas->pixel(100, 145), before);
}

// The dark pixels of `text` drawn alone at the canvas's top left.
std::vector<bool> ink_of(Canvas& canvas, const std::string& text, const Font& font) {
    canvas.draw([&](Painter& p) {
        p.draw_text({4, 4, 56, 36}, text, font, rgb(0, 0, 0), TextFit::Clip);
    });
    std::vector<bool> ink;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            ink.push_back(canvas.dark(x, y));
    return ink;
}

// Device names in Cyrillic, Greek and Japanese draw with glyphs of their own in both families
// and weights: every character leaves ink, and none is the box (or the "�") drawn for a
// character that no installed font has.
TEST(Painter, DrawsCyrillicGreekAndJapaneseWithGlyphsOfTheirOwn) {
    KARV_CANVAS(canvas, 64, 44);
    const Font fonts[] = {ui_font, {FontFamily::Ui, 16, 700}, {FontFamily::Monospace, 14, 400}};
    const std::string names[] = {"Клавиатура", "Ελληνικά", "日本語", "キーボード"};
    for (const auto& font : fonts) {
        SCOPED_TRACE(std::to_string(static_cast<int>(font.family)) + " " +
                     std::to_string(font.weight));
        // U+0378 is unassigned: no font draws it.
        const std::vector<bool> missing = ink_of(*canvas, "\xCD\xB8", font);
        const std::vector<bool> replacement = ink_of(*canvas, "\xEF\xBF\xBD", font);
        for (const auto& name : names) {
            for (std::size_t at = 0; at < name.size();) {
                std::size_t length = 1;
                while (at + length < name.size() &&
                       (static_cast<unsigned char>(name[at + length]) & 0xC0) == 0x80)
                    ++length;
                const std::string character = name.substr(at, length);
                at += length;
                SCOPED_TRACE(character);
                const std::vector<bool> ink = ink_of(*canvas, character, font);
                EXPECT_GT(std::count(ink.begin(), ink.end(), true), 4) << "no ink";
                EXPECT_NE(ink, missing) << "drawn as the box of a missing glyph";
                EXPECT_NE(ink, replacement) << "drawn as the replacement sign";
            }
        }
        // Three ideographs of about an em each (the box of a missing glyph is half as wide).
        EXPECT_GT(canvas->painter().measure_text("日本語", font, std::nullopt).width,
                  2 * font.size_px);
    }
}

TEST(Painter, PicksInstalledFontFamiliesFromItsLists) {
    KARV_CANVAS(canvas, 10, 10);
    const std::wstring ui = canvas->painter().family_name(FontFamily::Ui);
    const std::wstring mono = canvas->painter().family_name(FontFamily::Monospace);
    const std::wstring ui_list[] = {L"Segoe UI", L"Tahoma", L"DejaVu Sans"};
    const std::wstring mono_list[] = {L"Consolas", L"Cascadia Mono", L"Courier New",
                                      L"DejaVu Sans Mono"};
    EXPECT_NE(std::find(std::begin(ui_list), std::end(ui_list), ui), std::end(ui_list));
    EXPECT_NE(std::find(std::begin(mono_list), std::end(mono_list), mono), std::end(mono_list));
    // A monospace font gives every character the same advance.
    Font font{FontFamily::Monospace, 14, 400};
    EXPECT_FLOAT_EQ(canvas->painter().measure_text("iiii", font, std::nullopt).width,
                    canvas->painter().measure_text("MMMM", font, std::nullopt).width);
}

} // namespace
} // namespace karv::win32_test
