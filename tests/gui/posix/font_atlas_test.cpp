// The Linux painter's glyphs: texts in Cyrillic, Greek and CJK get glyphs of their own (not
// "�"), with ink, at DejaVu's em, in every family and weight; a character no face has is asked
// for once and then drawn as "�".

#include "gui/toolkit/posix/font_atlas.hpp"
#include "gui/toolkit/text_cut.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karv::gui::posix {
namespace {

std::vector<unsigned> code_points(std::string_view text) {
    std::vector<unsigned> out;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
        unsigned cp = 0;
        at += ImTextCharFromUtf8(&cp, at, end);
        out.push_back(cp);
    }
    return out;
}

// Whether the glyph's cell of the atlas texture holds any ink.
bool has_ink(ImFontAtlas& atlas, const ImFontGlyph& glyph) {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    int x0 = static_cast<int>(glyph.U0 * static_cast<float>(width));
    int x1 = static_cast<int>(glyph.U1 * static_cast<float>(width));
    int y0 = static_cast<int>(glyph.V0 * static_cast<float>(height));
    int y1 = static_cast<int>(glyph.V1 * static_cast<float>(height));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (pixels[y * width + x] > 128)
                return true;
    return false;
}

class Glyphs : public ::testing::Test {
  protected:
    ImFontAtlas im_atlas;
    FontAtlas fonts{im_atlas, 1.0f};
};

TEST_F(Glyphs, EveryScriptOfTheFontsGetsItsOwnGlyphsInEveryFamilyAndWeight) {
    ASSERT_FALSE(fonts.fallback_face().empty())
        << "no CJK face installed (scripts/deps.sh installs fonts-wqy-microhei)";
    ASSERT_TRUE(fonts.load_defaults().ok());
    const std::vector<Font> used = {
        {FontFamily::Ui, 14, 400}, {FontFamily::Ui, 14, 700}, {FontFamily::Monospace, 12.25f, 400}};
    for (const auto& font : used)
        fonts.want(font);
    // "папка", "όνομα" and "みどり" hold the last character of a 64-character page (U+043F,
    // U+03BF, U+307F), which a page that ends one character early would leave out.
    const std::vector<std::string> names = {"Клавиатура", "Ελληνικά",   "日本語",
                                            "日",         "キーボード", "한국어",
                                            "папка",      "όνομα",      "みどり"};
    for (const auto& name : names)
        fonts.want_glyphs(name);
    ASSERT_TRUE(fonts.has_wanted());
    ASSERT_TRUE(fonts.rebuild().ok());
    EXPECT_FALSE(fonts.has_wanted());

    for (const auto& font : used) {
        SCOPED_TRACE(std::to_string(static_cast<int>(font.family)) + " " +
                     std::to_string(font.weight));
        ImFont* baked = fonts.find(font);
        ASSERT_NE(baked, nullptr);
        const ImFontGlyph* replacement = baked->FindGlyphNoFallback(0xFFFD);
        ASSERT_NE(replacement, nullptr);
        for (const auto& name : names) {
            SCOPED_TRACE(name);
            // Asked for again: nothing new, so no further rebuild.
            EXPECT_FALSE(fonts.want_glyphs(name));
            for (unsigned cp : code_points(name)) {
                const ImFontGlyph* glyph = baked->FindGlyphNoFallback(static_cast<ImWchar>(cp));
                ASSERT_NE(glyph, nullptr) << "U+" << std::hex << cp << " has no glyph";
                EXPECT_NE(glyph, replacement);
                EXPECT_TRUE(glyph->Visible);
                EXPECT_TRUE(has_ink(im_atlas, *glyph)) << "U+" << std::hex << cp;
            }
        }
        // A CJK ideograph is about one em wide, as wide as DejaVu's em would make it.
        const ImFontGlyph* sun = baked->FindGlyphNoFallback(0x65E5);
        const float em = font.size_px;
        EXPECT_NEAR(sun->AdvanceX, em, em * 0.2f);
        // Cyrillic and Greek come from DejaVu itself: "К" is no wider than "W".
        EXPECT_LE(baked->FindGlyphNoFallback(0x041A)->AdvanceX,
                  baked->FindGlyphNoFallback('W')->AdvanceX);
    }
}

// The height of a character's outline in a face file, per em of that face.
float design_height_per_em(const std::string& path, unsigned code_point) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return 0;
    float height = 0;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        if (FT_Load_Char(face, code_point, FT_LOAD_NO_SCALE) == 0 && face->units_per_EM > 0)
            height = static_cast<float>(face->glyph->metrics.height) /
                     static_cast<float>(face->units_per_EM);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return height;
}

TEST_F(Glyphs, AFallbackGlyphIsDrawnAtTheEmOfTheLatinText) {
    ASSERT_FALSE(fonts.fallback_face().empty())
        << "no CJK face installed (scripts/deps.sh installs fonts-wqy-microhei)";
    ASSERT_TRUE(fonts.load_defaults().ok());
    // Large sizes, where a pixel of hinting is small beside a face sized by another face's
    // height per em; each with the DejaVu face that draws its Latin.
    struct Case {
        Font font;
        const char* latin_face;
    };
    const std::vector<Case> cases = {{{FontFamily::Ui, 40, 400}, "DejaVuSans.ttf"},
                                     {{FontFamily::Monospace, 48.5f, 400}, "DejaVuSansMono.ttf"}};
    for (const auto& c : cases)
        fonts.want(c.font);
    fonts.want_glyphs("\u65e5");
    ASSERT_TRUE(fonts.rebuild().ok());

    // The em a glyph was drawn at: its ink height over its outline's height per em.
    const float cjk_design = design_height_per_em(fonts.fallback_face(), 0x65E5);
    ASSERT_GT(cjk_design, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latin_face);
        const float latin_design = design_height_per_em(
            std::string("/usr/share/fonts/truetype/dejavu/") + c.latin_face, 'H');
        ASSERT_GT(latin_design, 0);
        ImFont* baked = fonts.find(c.font);
        ASSERT_NE(baked, nullptr);
        const ImFontGlyph* latin = baked->FindGlyphNoFallback('H');
        const ImFontGlyph* sun = baked->FindGlyphNoFallback(0x65E5);
        ASSERT_NE(latin, nullptr);
        ASSERT_NE(sun, nullptr);
        const float latin_em = (latin->Y1 - latin->Y0) / latin_design;
        const float cjk_em = (sun->Y1 - sun->Y0) / cjk_design;
        EXPECT_NEAR(cjk_em, latin_em, latin_em * 0.05f);
    }
}

TEST_F(Glyphs, ACharacterNoFaceHasIsAskedForOnceAndDrawnAsTheReplacementSign) {
    ASSERT_TRUE(fonts.load_defaults().ok());
    const Font ui{FontFamily::Ui, 14, 400};
    ASSERT_NE(fonts.find(ui), nullptr); // in use, so kept at the rebuild
    // Latin and the punctuation the window uses are baked from the start.
    EXPECT_FALSE(fonts.want_glyphs("Machines — dev… ± ←"));
    // U+0F40 TIBETAN LETTER KA: neither DejaVu nor the CJK face draws it.
    const std::string tibetan = "\u0F40";
    EXPECT_TRUE(fonts.want_glyphs(tibetan));
    ASSERT_TRUE(fonts.rebuild().ok());
    EXPECT_FALSE(fonts.want_glyphs(tibetan));
    EXPECT_FALSE(fonts.has_wanted());
    ImFont* baked = fonts.find(ui);
    ASSERT_NE(baked, nullptr);
    EXPECT_EQ(baked->FindGlyphNoFallback(0x0F40), nullptr);
    EXPECT_EQ(baked->FindGlyph(0x0F40), baked->FindGlyphNoFallback(0xFFFD));
    // Beyond U+FFFF the atlas holds nothing (16-bit glyph ranges): no rebuild is asked for.
    EXPECT_FALSE(fonts.want_glyphs("\U0001F600"));
}

} // namespace
} // namespace karv::gui::posix
