#pragma once
// The installed font families the window draws with, and the text formats made from them.

#include "gui/toolkit/painter.hpp"
#include "gui/toolkit/win32/graphics_factories.hpp"

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace karv::gui::win32 {

// The first of `wanted` that the system's font collection holds. DirectWrite draws nothing for
// a family that is not installed, so a name is never used blindly: when none of the list is
// installed, the collection's first family stands in (empty only for an empty collection).
std::wstring first_installed_family(IDWriteFactory& factory,
                                    const std::vector<std::wstring>& wanted);

// The font fallback for CJK text when the system's fallback has no CJK face to go to: a
// machine without Windows' own CJK fonts (Yu Gothic, Microsoft YaHei, ...) but with a free one
// (Noto Sans CJK, WenQuanYi, Droid Sans Fallback), as under Wine, where the system's fallback
// names faces that are not installed and CJK text drew as empty boxes. The CJK ranges go to the
// first installed free face, everything else to the system's fallback where DirectWrite can
// copy it (Wine cannot). Null when Windows' CJK fonts are installed (the system's fallback
// finds them) or when no CJK face is installed.
ComPtr<IDWriteFontFallback> cjk_font_fallback(IDWriteFactory& factory);

// Text formats per font, made on first use and kept.
class TextFormats {
  public:
    explicit TextFormats(ComPtr<IDWriteFactory> factory);

    // Null when DirectWrite cannot make the format.
    IDWriteTextFormat* get(const Font& font);
    const std::wstring& family_name(FontFamily family) const {
        return family == FontFamily::Ui ? ui_family_ : mono_family_;
    }

  private:
    ComPtr<IDWriteFactory> factory_;
    std::wstring ui_family_;
    std::wstring mono_family_;
    ComPtr<IDWriteFontFallback> fallback_; // null: the system's
    std::map<std::tuple<int, float, int>, ComPtr<IDWriteTextFormat>> formats_;
};

} // namespace karv::gui::win32
