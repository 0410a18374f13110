// FreeType glyph rendering and line layout.
#include "font.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace content {
namespace {

// Code points of a UTF-8 string; malformed bytes become U+FFFD.
std::vector<char32_t> decode_utf8(std::string_view text)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the number of continuation bytes: 0xC3 >> 5 is 6, so
        // one follows. A stray continuation byte such as 0x80 matches no pattern and gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of
        // the text is refused before it is read. Only one byte is skipped, and decoding resumes at
        // the next.
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
            out.push_back(0xFFFD);
            i++;
            continue;
        }
        // The mask drops the length bits of the lead byte. For C3 A9, 0xC3 & 0x1F is 3, and (3 <<
        // 6) | 0x29 gives U+00E9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; k++)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

} // namespace

struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

Font::Font(const char* file, int pixel_size) : impl_(std::make_unique<Impl>())
{
    if (FT_Init_FreeType(&impl_->library) != 0)
        throw std::runtime_error("cannot start FreeType");
    // A constructor that throws never reaches the destructor, so the library has to be released
    // here by hand.
    if (FT_New_Face(impl_->library, file, 0, &impl_->face) != 0) {
        FT_Done_FreeType(impl_->library);
        throw std::runtime_error(std::string("cannot load font ") + file + " (install fonts-dejavu-core)");
    }
    // A width of 0 tells FreeType to use the same size as the height.
    FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixel_size));
}

Font::~Font()
{
    // The face belongs to the library, so it must go first: closing the library frees its faces
    // too.
    FT_Done_Face(impl_->face);
    FT_Done_FreeType(impl_->library);
}

float Font::width(std::string_view text, float tracking) const
{
    float pen = 0;
    FT_UInt previous = 0;
    const std::vector<char32_t> cps = decode_utf8(text);
    for (size_t i = 0; i < cps.size(); i++) {
        const FT_UInt glyph = FT_Get_Char_Index(impl_->face, cps[i]);
        // Glyph 0 is FreeType's missing glyph as well as the start value here, so neither is
        // kerned with what follows.
        if (previous != 0 && FT_HAS_KERNING(impl_->face)) {
            FT_Vector kern;
            FT_Get_Kerning(impl_->face, previous, glyph, FT_KERNING_DEFAULT, &kern);
            // FreeType measures in 1/64 pixel: a kerning of -96 moves the pen back by 1.5 pixels.
            pen += static_cast<float>(kern.x) / 64.0f;
        }
        if (FT_Load_Glyph(impl_->face, glyph, FT_LOAD_DEFAULT) == 0)
            pen += static_cast<float>(impl_->face->glyph->advance.x) / 64.0f;
        // Three letters with a tracking of 2 gain 4 pixels, not 6; a trailing gap would push
        // centred and right-aligned lines to the left.
        if (i + 1 < cps.size())
            pen += tracking;
        previous = glyph;
    }
    return pen;
}

Mask Font::line(int mask_width, int mask_height, std::string_view text, float x, float y, Align align,
                float tracking) const
{
    Mask mask(mask_width, mask_height);
    const float w = width(text, tracking);
    float pen = align == Align::left ? x : align == Align::centre ? x - w * 0.5f : x - w;
    // With x = 100 and w = 41, a centred line starts at 79.5 and is rounded to 80. After this the
    // pen keeps its fractions and only each glyph's position is rounded, so rounding errors do not
    // add up along the line.
    pen = std::round(pen);
    const int baseline = static_cast<int>(std::lround(y));
    FT_UInt previous = 0;
    for (char32_t cp : decode_utf8(text)) {
        const FT_UInt glyph = FT_Get_Char_Index(impl_->face, cp);
        if (previous != 0 && FT_HAS_KERNING(impl_->face)) {
            FT_Vector kern;
            FT_Get_Kerning(impl_->face, previous, glyph, FT_KERNING_DEFAULT, &kern);
            pen += static_cast<float>(kern.x) / 64.0f;
        }
        previous = glyph;
        if (FT_Load_Glyph(impl_->face, glyph, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = impl_->face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int left = static_cast<int>(std::lround(pen)) + slot->bitmap_left;
        // bitmap_top counts upwards from the baseline while mask rows grow downwards: baseline 40
        // and bitmap_top 12 start the glyph at row 28.
        const int top = baseline - slot->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; row++)
            for (unsigned col = 0; col < bitmap.width; col++) {
                const int mx = left + static_cast<int>(col), my = top + static_cast<int>(row);
                if (mx < 0 || my < 0 || mx >= mask_width || my >= mask_height)
                    continue;
                // Rows lie `pitch` bytes apart, which can be more than the glyph's width.
                const float cover = static_cast<float>(bitmap.buffer[row * bitmap.pitch + col]) / 255.0f;
                // Glyph boxes may overlap. The maximum keeps the empty pixels of one from erasing
                // its neighbour, and a sum could pass 1.
                mask.at(mx, my) = std::max(mask.at(mx, my), cover);
            }
        pen += static_cast<float>(slot->advance.x) / 64.0f + tracking;
    }
    return mask;
}

} // namespace content
