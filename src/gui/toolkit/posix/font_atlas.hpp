#pragma once
// The fonts of the Linux painter: DejaVu rasterised by FreeType into Dear ImGui's atlas, one
// baked font per family, weight and size in use. A size that is not baked yet makes the atlas
// be built again with it (scaling another size would blur), and sizes that went out of use are
// dropped at that rebuild. Glyphs beyond Latin are baked as texts need them: the first character
// of a new page of 64 code points makes the atlas be built again with that page, taken from
// DejaVu where it has the glyph (Cyrillic, Greek, ...) and else from a CJK face merged in as a
// fallback.

#include "core/error.hpp"
#include "gui/toolkit/painter.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace karv::gui::posix {

class FontAtlas {
  public:
    // `atlas` is the ImGui context's (the OpenGL renderer uploads that one).
    FontAtlas(ImFontAtlas& atlas, float pixel_scale);
    // The atlas keeps pointers into the font files read here; it no longer frees them.
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Fails when a font file is missing or the atlas cannot be built.
    Status load_defaults();

    // DejaVu's line height is 1.164 em; ImGui sizes a font by its line height.
    static float line_height(const Font& font) { return font.size_px * 1.164f; }

    // The baked font for `font`, or none when it is not baked yet (see rebuild).
    ImFont* find(const Font& font);
    // Bakes the wanted fonts again; the caller uploads the texture afterwards.
    Status rebuild();
    // Asks for `font` at the next rebuild and gives the nearest baked font meanwhile.
    ImFont* want(const Font& font);
    // Asks for the pages of the characters of `text` that are not baked yet; true when there
    // were such pages (then the next rebuild bakes them). Characters beyond U+FFFF stay "�".
    bool want_glyphs(std::string_view text);
    bool has_wanted() const { return !wanted_.empty() || glyphs_wanted_; }
    void start_frame();

    // The CJK face merged in as a fallback; empty when none of the known files is installed.
    const std::string& fallback_face() const { return cjk_path_; }

  private:
    using Key = std::tuple<FontFamily, bool, int>; // family, bold, size in 1/10 device px
    Key key_of(const Font& font) const;
    // The bytes of a font file, read once; null when it cannot be read.
    std::vector<char>* file_data(const std::string& path);
    // Makes the atlas leave the font files read here alone when it is cleared.
    void disown_font_data();

    ImFontAtlas& atlas_;
    float pixel_scale_;
    std::map<Key, ImFont*> baked_;
    std::set<Key> wanted_;
    std::set<Key> used_now_;
    std::set<Key> used_before_;

    // Pages (code point / 64) asked for beyond the Latin ranges baked always.
    std::set<unsigned> pages_;
    bool glyphs_wanted_ = false;
    // The glyph ranges of the last rebuild; ImGui keeps pointers into them.
    std::vector<unsigned short> ranges_;
    std::vector<unsigned short> extra_ranges_;
    std::map<std::string, std::vector<char>> files_;
    std::string cjk_path_;
    // The CJK face's line height per em, as FreeType sizes it (ascender - descender).
    float cjk_height_per_em_ = 1;
};

} // namespace karv::gui::posix
