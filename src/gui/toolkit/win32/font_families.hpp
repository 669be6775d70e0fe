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
    std::map<std::tuple<int, float, int>, ComPtr<IDWriteTextFormat>> formats_;
};

} // namespace karv::gui::win32
