// Text set in a real typeface with FreeType, as coverage masks.
#pragma once

#include <memory>
#include <string_view>

#include "picture.h"

namespace content {

// Debian's fonts-dejavu-core faces.
inline constexpr const char* sans_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* sans_bold_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* serif_font = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline constexpr const char* serif_bold_font = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
inline constexpr const char* mono_font = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

enum class Align { left, centre, right };

// One face at one pixel size. Each Font owns its FreeType library, so fonts
// may be used on different threads at once.
class Font {
public:
    // Throws std::runtime_error naming the file when it cannot be loaded.
    Font(const char* file, int pixel_size);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Advance width in pixels of a line of UTF-8 text, `tracking` pixels
    // added between letters.
    float width(std::string_view text, float tracking = 0) const;

    // The line drawn into a mask of the given size: x is the left edge, the
    // centre or the right edge as `align` says, y the baseline row.
    Mask line(int mask_width, int mask_height, std::string_view text, float x, float y,
              Align align = Align::centre, float tracking = 0) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace content
