#include "gui/toolkit/win32/font_families.hpp"

namespace karv::gui::win32 {

namespace {

const std::vector<std::wstring> ui_families = {L"Segoe UI", L"Tahoma", L"DejaVu Sans"};
const std::vector<std::wstring> monospace_families = {L"Consolas", L"Cascadia Mono", L"Courier New",
                                                      L"DejaVu Sans Mono"};

std::wstring family_name_of(IDWriteFontFamily& family) {
    ComPtr<IDWriteLocalizedStrings> names;
    if (FAILED(family.GetFamilyNames(&names)) || names->GetCount() == 0)
        return {};
    UINT32 index = 0;
    BOOL exists = FALSE;
    if (FAILED(names->FindLocaleName(L"en-us", &index, &exists)) || !exists)
        index = 0;
    UINT32 length = 0;
    if (FAILED(names->GetStringLength(index, &length)))
        return {};
    std::wstring name(length + 1, L'\0');
    if (FAILED(names->GetString(index, name.data(), length + 1)))
        return {};
    name.resize(length);
    return name;
}

} // namespace

std::wstring first_installed_family(IDWriteFactory& factory,
                                    const std::vector<std::wstring>& wanted) {
    ComPtr<IDWriteFontCollection> fonts;
    if (FAILED(factory.GetSystemFontCollection(&fonts, FALSE)))
        return wanted.empty() ? std::wstring() : wanted.front();
    for (const auto& name : wanted) {
        UINT32 index = 0;
        BOOL exists = FALSE;
        if (SUCCEEDED(fonts->FindFamilyName(name.c_str(), &index, &exists)) && exists)
            return name;
    }
    if (fonts->GetFontFamilyCount() > 0) {
        ComPtr<IDWriteFontFamily> family;
        if (SUCCEEDED(fonts->GetFontFamily(0, &family)))
            return family_name_of(*family.Get());
    }
    return {};
}

TextFormats::TextFormats(ComPtr<IDWriteFactory> factory)
    : factory_(std::move(factory)),
      ui_family_(first_installed_family(*factory_.Get(), ui_families)),
      mono_family_(first_installed_family(*factory_.Get(), monospace_families)) {}

IDWriteTextFormat* TextFormats::get(const Font& font) {
    auto key = std::make_tuple(static_cast<int>(font.family), font.size_px, font.weight);
    auto found = formats_.find(key);
    if (found != formats_.end())
        return found->second.Get();
    ComPtr<IDWriteTextFormat> format;
    HRESULT hr = factory_->CreateTextFormat(family_name(font.family).c_str(), nullptr,
                                            static_cast<DWRITE_FONT_WEIGHT>(font.weight),
                                            DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                            font.size_px > 0 ? font.size_px : 1, L"en-us", &format);
    if (FAILED(hr))
        return nullptr;
    format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    formats_.emplace(key, format);
    return format.Get();
}

} // namespace karv::gui::win32
