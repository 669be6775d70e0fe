/*
 * Picks installed font families for interface and monospace text and hands out DirectWrite text
 * formats, one for each family, size and weight asked for. The constructor looks through the
 * system's fonts once, for both families and for a CJK fallback; get then creates formats on
 * demand, attaches the fallback where there is one and keeps them for reuse. A failed lookup leads
 * to a substitute or to no fallback, not to an error.
 */
#include "gui/toolkit/win32/font_families.hpp"

#include <iterator>

namespace karv::gui::win32 {

namespace {

// The order is the preference: the first installed name wins.
const std::vector<std::wstring> ui_families = {L"Segoe UI", L"Tahoma", L"DejaVu Sans"};
const std::vector<std::wstring> monospace_families = {L"Consolas", L"Cascadia Mono", L"Courier New",
                                                      L"DejaVu Sans Mono"};

// CJK faces of Windows: when one is installed, the system's fallback handles CJK text.
const std::vector<std::wstring> windows_cjk_families = {L"Yu Gothic UI",
                                                        L"Meiryo UI",
                                                        L"Microsoft YaHei UI",
                                                        L"Microsoft JhengHei UI",
                                                        L"Malgun Gothic",
                                                        L"Yu Gothic",
                                                        L"Meiryo",
                                                        L"Microsoft YaHei",
                                                        L"MS Gothic",
                                                        L"SimSun",
                                                        L"MS UI Gothic"};
// Free CJK faces, in the order they are preferred.
const std::vector<std::wstring> free_cjk_families = {L"Noto Sans CJK JP", L"Noto Sans CJK SC",
                                                     L"WenQuanYi Micro Hei", L"WenQuanYi Zen Hei",
                                                     L"Droid Sans Fallback"};

// Han, kana, Hangul and the punctuation and forms that go with them.
const DWRITE_UNICODE_RANGE cjk_ranges[] = {
    {0x1100, 0x11FF}, {0x2E80, 0x2FDF}, {0x3000, 0x303F}, {0x3040, 0x30FF},  {0x3100, 0x31FF},
    {0x3200, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA960, 0xA97F},  {0xAC00, 0xD7FF},
    {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF}, {0x20000, 0x2FA1F}};

// A missing family is not a failure for DirectWrite: the call succeeds and only `exists` tells, so
// both have to be checked.
bool installed(IDWriteFontCollection& fonts, const std::wstring& name) {
    UINT32 index = 0;
    BOOL exists = FALSE;
    return SUCCEEDED(fonts.FindFamilyName(name.c_str(), &index, &exists)) && exists;
}

std::wstring family_name_of(IDWriteFontFamily& family) {
    ComPtr<IDWriteLocalizedStrings> names;
    if (FAILED(family.GetFamilyNames(&names)) || names->GetCount() == 0)
        return {};
    UINT32 index = 0;
    BOOL exists = FALSE;
    // Without an English name the first one listed serves, whatever its language.
    if (FAILED(names->FindLocaleName(L"en-us", &index, &exists)) || !exists)
        index = 0;
    UINT32 length = 0;
    if (FAILED(names->GetStringLength(index, &length)))
        return {};
    // The reported length leaves out the closing null, but GetString needs room for it: "Tahoma"
    // has length 6, is read into 7 characters and is cut back to 6.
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
    // Without a font collection nothing can be checked, so the preferred name is returned
    // untested.
    if (FAILED(factory.GetSystemFontCollection(&fonts, FALSE)))
        return wanted.empty() ? std::wstring() : wanted.front();
    for (const auto& name : wanted) {
        UINT32 index = 0;
        BOOL exists = FALSE;
        if (SUCCEEDED(fonts->FindFamilyName(name.c_str(), &index, &exists)) && exists)
            return name;
    }
    // When none of the wanted families is installed, the collection's first family stands in. The
    // result is empty only if there is none or its name cannot be read.
    if (fonts->GetFontFamilyCount() > 0) {
        ComPtr<IDWriteFontFamily> family;
        if (SUCCEEDED(fonts->GetFontFamily(0, &family)))
            return family_name_of(*family.Get());
    }
    return {};
}

// Builds a fallback that sends CJK characters to one installed free face. Null means that formats
// keep DirectWrite's default fallback, either because a Windows CJK face is there, because no free
// one is, or because a step failed.
ComPtr<IDWriteFontFallback> cjk_font_fallback(IDWriteFactory& factory) {
    ComPtr<IDWriteFontCollection> fonts;
    if (FAILED(factory.GetSystemFontCollection(&fonts, FALSE)))
        return nullptr;
    for (const auto& name : windows_cjk_families)
        if (installed(*fonts.Get(), name))
            return nullptr;
    const std::wstring* face = nullptr;
    for (const auto& name : free_cjk_families)
        if (installed(*fonts.Get(), name)) {
            // The pointer refers to an element of a constant list that outlives this call, so no
            // copy is needed.
            face = &name;
            break;
        }
    if (face == nullptr)
        return nullptr;
    // Font fallbacks came with DirectWrite 2 (Windows 8.1); Wine has them.
    ComPtr<IDWriteFactory2> factory2;
    ComPtr<IDWriteFontFallbackBuilder> builder;
    if (FAILED(factory.QueryInterface(IID_PPV_ARGS(&factory2))) ||
        FAILED(factory2->CreateFontFallbackBuilder(&builder)))
        return nullptr;
    const WCHAR* families[] = {face->c_str()};
    // DirectWrite uses the first mapping that covers a character, so this one has to be added
    // before the system's, or those would decide for CJK text.
    if (FAILED(builder->AddMapping(cjk_ranges, static_cast<UINT32>(std::size(cjk_ranges)), families,
                                   1)))
        return nullptr;
    // Behind it the system's mappings, for the other scripts. Wine 8 cannot copy them
    // (E_NOTIMPL): there the CJK mapping stands alone, and other text keeps the format's family,
    // as Wine's own fallback names faces that are not installed anyway.
    ComPtr<IDWriteFontFallback> system;
    if (SUCCEEDED(factory2->GetSystemFontFallback(&system)))
        (void)builder->AddMappings(system.Get());
    ComPtr<IDWriteFontFallback> fallback;
    if (FAILED(builder->CreateFontFallback(&fallback)))
        return nullptr;
    return fallback;
}

// The parameter is moved from, so the later members use factory_ and rely on its being initialised
// before them.
TextFormats::TextFormats(ComPtr<IDWriteFactory> factory)
    : factory_(std::move(factory)),
      ui_family_(first_installed_family(*factory_.Get(), ui_families)),
      mono_family_(first_installed_family(*factory_.Get(), monospace_families)),
      fallback_(cjk_font_fallback(*factory_.Get())) {}

IDWriteTextFormat* TextFormats::get(const Font& font) {
    // The size is compared exactly, so 13 and 13.5 px get separate formats.
    auto key = std::make_tuple(static_cast<int>(font.family), font.size_px, font.weight);
    auto found = formats_.find(key);
    if (found != formats_.end())
        return found->second.Get();
    ComPtr<IDWriteTextFormat> format;
    // DirectWrite refuses a size of zero or less, so such a font gets size 1, though it is stored
    // under the size asked for.
    HRESULT hr = factory_->CreateTextFormat(family_name(font.family).c_str(), nullptr,
                                            static_cast<DWRITE_FONT_WEIGHT>(font.weight),
                                            DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                            font.size_px > 0 ? font.size_px : 1, L"en-us", &format);
    // Failures are not stored; the next call for the same font tries again.
    if (FAILED(hr))
        return nullptr;
    // DirectWrite wraps by default. With it off here, a layout stays on one line unless the
    // painter turns wrapping on for it.
    format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    ComPtr<IDWriteTextFormat1> format1;
    // Setting a fallback needs the newer format interface; without it the format is still used,
    // with the default fallback.
    if (fallback_ && SUCCEEDED(format.As(&format1)))
        format1->SetFontFallback(fallback_.Get());
    // The map's own reference keeps the format alive after the local one goes, so the returned
    // pointer is borrowed and callers must not release it.
    formats_.emplace(key, format);
    return format.Get();
}

} // namespace karv::gui::win32
