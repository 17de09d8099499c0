#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct Rgb {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// How one kind of token is drawn. Without a foreground colour the editor's normal text colour
// applies; background and every other text property are always the editor's own.
struct HighlighterAttribute {
    std::string_view DisplayName;
    std::string_view StorageName;
    std::optional<Rgb> Foreground;
    bool Bold = false;
};
