// Outline fonts (TrueType, OpenType, and whatever else FreeType opens that
// is not BDF or PCF) through FreeType, rendered one bit a pixel, a glyph at
// a time as text first asks for it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "font.h"
#include "font_checks.h"

namespace text {
namespace {

// Keeps one library and one face open for as long as the font lives, since glyphs are rendered
// long after opening. render may be called only after open has succeeded.
class FreeType : public Renderer {
public:
    ~FreeType() override
    {
        // The face goes before the library that owns it, because closing the library frees its
        // faces too. Either may be null when open stopped early.
        if (face_ != nullptr)
            FT_Done_Face(face_);
        if (library_ != nullptr)
            FT_Done_FreeType(library_);
    }

    bool open(const char *path, int pixel_size, Font &font, std::string &err)
    {
        if (FT_Init_FreeType(&library_) != 0) {
            err = "cannot start FreeType";
            return false;
        }
        const FT_Error e = FT_New_Face(library_, path, 0, &face_);
        if (e != 0) {
            face_ = nullptr;
            err = e == FT_Err_Unknown_File_Format ? "not a font file (BDF, PCF or one FreeType reads)"
                                                  : "FreeType cannot read it (error " + std::to_string(e) + ")";
            return false;
        }
        // render passes code points straight to FT_Get_Char_Index, which looks them up in the
        // selected map, so it has to be the Unicode one.
        if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0) {
            err = "no Unicode character map";
            return false;
        }
        // Only a scalable face obeys pixel_size; a face of fixed bitmaps takes its first size and
        // ignores the argument.
        if (FT_IS_SCALABLE(face_)) {
            if (pixel_size < 1 || pixel_size > kMaxGlyphSide) {
                err = "a pixel size of " + std::to_string(pixel_size) + ": must be 1 to 256";
                return false;
            }
            if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
                err = "cannot be set to " + std::to_string(pixel_size) + " pixels";
                return false;
            }
        } else if (face_->num_fixed_sizes < 1 || FT_Select_Size(face_, 0) != 0) {
            err = "a bitmap font without a size";
            return false;
        }
        const FT_Size_Metrics &m = face_->size->metrics;
        // FreeType gives these in 64ths of a pixel, and they are rounded up so no row is lost: 705
        // becomes (705 + 63) / 64 = 12. The descender is negative below the baseline, hence the
        // sign change.
        font.ascent = static_cast<int>(std::clamp<FT_Pos>((m.ascender + 63) / 64, 0, kMaxGlyphSide));
        font.descent = static_cast<int>(std::clamp<FT_Pos>((-m.descender + 63) / 64, 0, kMaxGlyphSide));
        return true;
    }

    int32_t render(Font &font, uint32_t cp) override
    {
        // Index 0 is FreeType's answer for a character the face lacks.
        const FT_UInt index = FT_Get_Char_Index(face_, cp);
        if (index == 0 || FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            return GlyphMap::kNone;
        const FT_GlyphSlot g = face_->glyph;
        const FT_Bitmap &b = g->bitmap;
        // Rounds 64ths to the nearest pixel: 480, or 7.5 pixels, gives 8.
        const long advance = (g->advance.x + 32) >> 6;
        std::string ignored;
        // A negative pitch means rows stored bottom up, which the copy below does not handle.
        if (b.pixel_mode != FT_PIXEL_MODE_MONO || b.pitch < 0 ||
            !check_glyph(b.width, b.rows, g->bitmap_left, g->bitmap_top, advance, ignored))
            return GlyphMap::kNone; // drawn as a replacement box
        int32_t n;
        // The code point past the last valid one leaves the map alone; Font::find records the
        // returned number under cp.
        uint8_t *out = font.add(kMaxCodePoint + 1, g->bitmap_left, g->bitmap_top, static_cast<int>(b.width),
                                static_cast<int>(b.rows), static_cast<int>(advance), &n);
        const int stride = (static_cast<int>(b.width) + 7) / 8;
        // Rows are copied singly because FreeType's pitch may be wider than the store's stride.
        for (unsigned r = 0; r < b.rows; r++)
            std::memcpy(out + r * stride, b.buffer + static_cast<size_t>(r) * b.pitch, static_cast<size_t>(stride));
        return n;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

} // namespace

bool open_outline(const char *path, int pixel_size, Font &font, std::string &err)
{
    auto ft = std::make_unique<FreeType>();
    if (!ft->open(path, pixel_size, font, err))
        return false;
    // The renderer is handed over only once open has succeeded, so a failed font never holds an
    // unusable one.
    font.renderer = std::move(ft);
    return true;
}

} // namespace text
