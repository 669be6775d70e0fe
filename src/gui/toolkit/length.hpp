#pragma once
// Lengths as styles write them: px, rem (a fixed 16 px, whatever the text size) and percentages
// of the containing box. "Auto" leaves the size to the content or the layout.

#include <optional>

namespace karv::gui {

inline constexpr float rem_px = 16.0f;

struct Length {
    enum class Unit { Auto, Px, Rem, Percent };
    Unit unit = Unit::Auto;
    float value = 0;

    bool is_auto() const { return unit == Unit::Auto; }
    // The length in px; a percentage needs the size it is taken of, and none is given when that
    // size is not known yet (or for Auto).
    std::optional<float> resolve(std::optional<float> basis = std::nullopt) const {
        switch (unit) {
        case Unit::Px:
            return value;
        case Unit::Rem:
            return value * rem_px;
        case Unit::Percent:
            if (basis)
                return *basis * value / 100.0f;
            return std::nullopt;
        case Unit::Auto:
            break;
        }
        return std::nullopt;
    }

    friend bool operator==(const Length&, const Length&) = default;
};

constexpr Length px(float value) {
    return {Length::Unit::Px, value};
}
constexpr Length rem(float value) {
    return {Length::Unit::Rem, value};
}
constexpr Length percent(float value) {
    return {Length::Unit::Percent, value};
}
constexpr Length auto_length() {
    return {};
}

} // namespace karv::gui
