#pragma once
// Repair table for UTF-8 text that was read as code page 1250: entry k (byte 0x81 + k) is what the
// UTF-8 encoding of the character of that byte shows when its bytes are read as code page 1250
// (bytes that code page 1250 leaves undefined stand for the Unicode character of the same number).
#include <QString>
#include <array>

namespace vgi {

inline constexpr int kTabConvUTF8Size = 127;

// Module state of the text utilities: the repair table, filled at start and released at end.
struct GisFileVgiUtilsState {
    std::array<QString, kTabConvUTF8Size> _tabConvUTF8;

    void start();
    void end();
};

GisFileVgiUtilsState& gisFileVgiUtils();

} // namespace vgi
