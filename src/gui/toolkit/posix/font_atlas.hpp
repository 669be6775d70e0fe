#pragma once
// The fonts of the Linux painter: DejaVu rasterised by FreeType into Dear ImGui's atlas, one
// baked font per family, weight and size in use. A size that is not baked yet makes the atlas
// be built again with it (scaling another size would blur), and sizes that went out of use are
// dropped at that rebuild.

#include "core/error.hpp"
#include "gui/toolkit/painter.hpp"

#include <map>
#include <set>
#include <string>
#include <tuple>

struct ImFont;
struct ImFontAtlas;

namespace karv::gui::posix {

class FontAtlas {
  public:
    // `atlas` is the ImGui context's (the OpenGL renderer uploads that one).
    FontAtlas(ImFontAtlas& atlas, float pixel_scale);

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
    bool has_wanted() const { return !wanted_.empty(); }
    void start_frame();

  private:
    using Key = std::tuple<FontFamily, bool, int>; // family, bold, size in 1/10 device px
    Key key_of(const Font& font) const;

    ImFontAtlas& atlas_;
    float pixel_scale_;
    std::map<Key, ImFont*> baked_;
    std::set<Key> wanted_;
    std::set<Key> used_now_;
    std::set<Key> used_before_;
};

} // namespace karv::gui::posix
