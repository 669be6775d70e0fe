#include "gui/toolkit/posix/font_atlas.hpp"

#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <type_traits>

namespace karv::gui::posix {
namespace {

static_assert(std::is_same_v<ImWchar, unsigned short>, "the atlas keeps 16-bit glyph ranges");

constexpr const char* font_folder = "/usr/share/fonts/truetype/dejavu/";

// CJK faces Debian ships, smallest first; the first installed one is merged in as a fallback.
constexpr const char* cjk_faces[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
};

const char* file_of(FontFamily family, bool bold) {
    if (family == FontFamily::Monospace)
        return bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
    return bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
}

// Latin with its extensions, general punctuation ("—", "•", "…") and U+FFFD, baked always;
// ImGui's default ranges stop at U+00FF.
constexpr ImWchar base_ranges[] = {0x0020, 0x024F, 0x2010, 0x205E, 0x20AC,
                                   0x20AC, 0x2190, 0x2193, 0xFFFD, 0xFFFD};

bool in_base_ranges(unsigned code_point) {
    for (std::size_t i = 0; i < std::size(base_ranges); i += 2)
        if (code_point >= base_ranges[i] && code_point <= base_ranges[i + 1])
            return true;
    return false;
}

constexpr unsigned page_size = 64;

// FreeType sizes a face by its ascender minus its descender (ImGui asks for that "real"
// height): the face's value of that per em, so that a fallback face can be given the em of
// DejaVu.
float height_per_em(const std::string& path) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return 1;
    float ratio = 1;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        if (face->units_per_EM > 0 && face->ascender - face->descender > 0)
            ratio = static_cast<float>(face->ascender - face->descender) /
                    static_cast<float>(face->units_per_EM);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ratio;
}

} // namespace

FontAtlas::FontAtlas(ImFontAtlas& atlas, float pixel_scale)
    : atlas_(atlas), pixel_scale_(pixel_scale) {
    for (const char* path : cjk_faces) {
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) {
            cjk_path_ = path;
            cjk_height_per_em_ = height_per_em(cjk_path_);
            break;
        }
    }
}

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

bool FontAtlas::want_glyphs(std::string_view text) {
    bool added = false;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
        unsigned int code_point = 0;
        int length = ImTextCharFromUtf8(&code_point, at, end);
        at += std::max(length, 1);
        if (code_point < 0x20 || code_point > 0xFFFF || in_base_ranges(code_point))
            continue;
        if (pages_.insert(code_point / page_size).second)
            added = true;
    }
    glyphs_wanted_ = glyphs_wanted_ || added;
    return added;
}

FontAtlas::~FontAtlas() {
    disown_font_data();
}

void FontAtlas::disown_font_data() {
    for (ImFontConfig& config : atlas_.ConfigData)
        for (auto& [path, data] : files_)
            if (config.FontData == data.data())
                config.FontDataOwnedByAtlas = false;
}

std::vector<char>* FontAtlas::file_data(const std::string& path) {
    auto found = files_.find(path);
    if (found != files_.end())
        return &found->second;
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size == 0)
        return nullptr;
    std::vector<char> data(size);
    std::ifstream in(path, std::ios::binary);
    if (!in.read(data.data(), static_cast<std::streamsize>(size)))
        return nullptr;
    return &files_.emplace(path, std::move(data)).first->second;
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
    glyphs_wanted_ = false;

    disown_font_data();
    atlas_.Clear();
    atlas_.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas_.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    atlas_.Flags |= ImFontAtlasFlags_NoMouseCursors;
    baked_.clear();

    extra_ranges_.clear();
    for (unsigned page : pages_) {
        auto first = static_cast<ImWchar>(std::max(page * page_size, 0x20u));
        auto last = static_cast<ImWchar>(page * page_size + page_size - 1);
        if (!extra_ranges_.empty() && extra_ranges_.back() + 1 == first)
            extra_ranges_.back() = last;
        else
            extra_ranges_.insert(extra_ranges_.end(), {first, last});
    }
    ranges_.assign(std::begin(base_ranges), std::end(base_ranges));
    ranges_.insert(ranges_.end(), extra_ranges_.begin(), extra_ranges_.end());
    ranges_.push_back(0);
    extra_ranges_.push_back(0);
    const bool merge_fallbacks = extra_ranges_.size() > 1;

    for (const auto& key : keys) {
        auto [family, bold, tenths] = key;
        const float size = static_cast<float>(tenths) / 10.0f;
        // The first face that has a glyph gives it: the family's own DejaVu face, then (for the
        // monospace family) DejaVu Sans, then the CJK face, at DejaVu's em (synthetic bold for
        // the bold weight; the CJK face has no bold of its own).
        auto add = [&](const std::string& path, float pixels, const ImWchar* ranges, bool merge,
                       unsigned flags) {
            ImFontConfig config;
            config.PixelSnapH = true;
            config.OversampleH = 1;
            config.OversampleV = 1;
            config.MergeMode = merge;
            config.FontBuilderFlags = flags;
            // The atlas reads every size of a face from the one copy kept here: given data it
            // does not own, ImGui would copy it for each size (the CJK face is megabytes, and
            // those copies made a rebuild ten times slower). The flag is taken back before the
            // atlas is cleared (disown_font_data).
            config.FontDataOwnedByAtlas = true;
            std::vector<char>* data = file_data(path);
            if (data == nullptr)
                return static_cast<ImFont*>(nullptr);
            return atlas_.AddFontFromMemoryTTF(data->data(), static_cast<int>(data->size()), pixels,
                                               &config, ranges);
        };
        std::string path = std::string(font_folder) + file_of(family, bold);
        ImFont* font = add(path, size, ranges_.data(), false, 0);
        if (!font)
            return error_message("cannot load the font " + path);
        if (merge_fallbacks) {
            if (family == FontFamily::Monospace)
                add(std::string(font_folder) + file_of(FontFamily::Ui, bold), size,
                    extra_ranges_.data(), true, 0);
            if (!cjk_path_.empty()) {
                float em = size / 1.164f;
                add(cjk_path_, std::max(1.0f, std::round(em * cjk_height_per_em_)),
                    extra_ranges_.data(), true, bold ? ImGuiFreeTypeBuilderFlags_Bold : 0);
            }
        }
        baked_[key] = font;
    }
    if (!atlas_.Build())
        return error_message("cannot build the font atlas");
    return success();
}

} // namespace karv::gui::posix
