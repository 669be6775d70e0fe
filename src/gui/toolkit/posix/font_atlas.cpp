#include "gui/toolkit/posix/font_atlas.hpp"

#include <imgui.h>
#include <imgui_freetype.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace karv::gui::posix {
namespace {

constexpr const char* font_folder = "/usr/share/fonts/truetype/dejavu/";

const char* file_of(FontFamily family, bool bold) {
    if (family == FontFamily::Monospace)
        return bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
    return bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
}

// Latin with its extensions, general punctuation ("—", "•", "…") and U+FFFD; ImGui's default
// ranges stop at U+00FF.
const ImWchar glyph_ranges[] = {0x0020, 0x024F, 0x2010, 0x205E, 0x20AC, 0x20AC,
                                0x2190, 0x2193, 0xFFFD, 0xFFFD, 0};

} // namespace

FontAtlas::FontAtlas(ImFontAtlas& atlas, float pixel_scale)
    : atlas_(atlas), pixel_scale_(pixel_scale) {}

FontAtlas::Key FontAtlas::key_of(const Font& font) const {
    int tenths = static_cast<int>(std::lround(line_height(font) * pixel_scale_ * 10));
    return {font.family, font.weight >= 600, std::max(tenths, 10)};
}

Status FontAtlas::load_defaults() {
    for (auto family : {FontFamily::Ui, FontFamily::Monospace}) {
        for (bool bold : {false, true}) {
            std::error_code ec;
            std::string path = std::string(font_folder) + file_of(family, bold);
            if (!std::filesystem::exists(path, ec))
                return error_message("font file missing: " + path + " (install fonts-dejavu-core)");
        }
    }
    wanted_.insert(key_of(Font{FontFamily::Ui, 14, 400}));
    return rebuild();
}

ImFont* FontAtlas::find(const Font& font) {
    Key key = key_of(font);
    auto found = baked_.find(key);
    if (found == baked_.end())
        return nullptr;
    used_now_.insert(key);
    return found->second;
}

ImFont* FontAtlas::want(const Font& font) {
    Key key = key_of(font);
    wanted_.insert(key);
    used_now_.insert(key);
    // The nearest baked size of the same family and weight, else any.
    ImFont* nearest = nullptr;
    int best = 1 << 30;
    for (const auto& [k, f] : baked_) {
        int distance =
            std::abs(std::get<2>(k) - std::get<2>(key)) +
            (std::get<0>(k) != std::get<0>(key) || std::get<1>(k) != std::get<1>(key) ? 100000 : 0);
        if (distance < best) {
            best = distance;
            nearest = f;
        }
    }
    return nearest;
}

void FontAtlas::start_frame() {
    used_before_ = std::move(used_now_);
    used_now_.clear();
}

Status FontAtlas::rebuild() {
    std::set<Key> keys = wanted_;
    keys.insert(used_now_.begin(), used_now_.end());
    keys.insert(used_before_.begin(), used_before_.end());
    wanted_.clear();

    atlas_.Clear();
    atlas_.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas_.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    atlas_.Flags |= ImFontAtlasFlags_NoMouseCursors;
    baked_.clear();
    for (const auto& key : keys) {
        auto [family, bold, tenths] = key;
        ImFontConfig config;
        config.PixelSnapH = true;
        config.OversampleH = 1;
        config.OversampleV = 1;
        std::string path = std::string(font_folder) + file_of(family, bold);
        ImFont* font = atlas_.AddFontFromFileTTF(path.c_str(), static_cast<float>(tenths) / 10.0f,
                                                 &config, glyph_ranges);
        if (!font)
            return error_message("cannot load the font " + path);
        baked_[key] = font;
    }
    if (!atlas_.Build())
        return error_message("cannot build the font atlas");
    return success();
}

} // namespace karv::gui::posix
