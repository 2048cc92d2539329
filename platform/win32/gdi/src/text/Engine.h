// The font engine's inside: FreeType faces, fontconfig matching, realized fonts and their glyph
// caches. One lock guards FreeType and every cache.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "plat/gdi/Fonts.h"

namespace plat::gdi::text {

// The engine lock: FreeType, fontconfig and the caches. Recursive, so that helpers may nest.
std::recursive_mutex& Lock();
FT_Library Library();  // under Lock()

// Shear of synthetic italics (about 12 degrees), 16.16.
constexpr FT_Fixed kItalicShear = 0x0366A;

// num / den rounded half away from zero.
inline long RoundDiv(long long num, long long den) {
    if (den < 0) num = -num, den = -den;
    return num >= 0 ? static_cast<long>((num + den / 2) / den)
                    : -static_cast<long>((-num + den / 2) / den);
}

// A font file held in memory for the life of the faces made from it.
struct FaceFile {
    std::string path;
    int index = 0;
    std::vector<uint8_t> bytes;
};
std::shared_ptr<FaceFile> LoadFaceFile(const std::string& path, int index);  // under Lock()

// The face a LOGFONT resolves to.
struct Resolved {
    FaceChoice choice;
    int fileIndex = 0;
    std::u16string faceName;  // GetTextFace
    bool rasterOnPlatform = false;
    bool vertical = false;  // '@' name
};
Resolved Resolve(const LOGFONTW& lf);  // takes the lock itself

// Metrics that follow from the font's tables at a size (no hinting needed).
struct SizedMetrics {
    int ppemX = 0, ppemY = 0;
    int ascent = 0, descent = 0;
    int externalLeading = 0;
};
SizedMetrics SizeFor(FT_Face face, int height, int width);
// The OS/2 family bits for tmPitchAndFamily.
BYTE FamilyBits(FT_Face face);

// A rendered glyph: coverage 0..255, one byte per pixel, rows top down.
struct GlyphImage {
    int left = 0;  // from the pen position to the first column
    int top = 0;   // rows above the baseline (y up)
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;
};

// The rendered bitmap of a glyph slot as coverage bytes.
void CopyBitmap(FT_GlyphSlot slot, GlyphImage* image);

// DEFAULT_CHARSET as the character set of the ANSI code page.
BYTE ResolveCharSet(BYTE charset);

// A glyph for GetGlyphOutline's bitmap formats: hinted, transformed by the 16.16 matrix (xx, xy,
// yx, yy), monochrome or grey. advance: the advance vector transformed (pixels, y up).
bool RenderTransformed(const RealizedFont& font, uint32_t glyph, const int32_t matrix[4], bool mono,
                       GlyphImage* image, POINT* advance);

}  // namespace plat::gdi::text

namespace plat::gdi {

struct RealizedFont::Impl {
    std::shared_ptr<text::FaceFile> file;
    FT_Face face = nullptr;
    text::Resolved resolved;
    LOGFONTW lf{};  // heights in pixels
    BYTE charset = 0;
    UINT codePage = 1252;
    bool antialias = false;
    bool symbolCmap = false;
    int escapement = 0;  // tenths of a degree, counter-clockwise
    text::SizedMetrics size;
    int boldStrength = 0;  // 26.6 pixels of horizontal emboldening
    int boldExtra = 0;     // pixels added to every advance
    TEXTMETRICW tm{};
    int ulPos = 0, ulThick = 1, soPos = 0, soThick = 1;

    // Caches, under the engine mutex.
    mutable std::array<uint32_t, 256> latin{};  // glyph + 1 of U+0000..U+00FF, 0 = unknown
    mutable std::unordered_map<char32_t, uint32_t> cmap;
    mutable std::unordered_map<uint32_t, GlyphBox> boxes;
    mutable std::unordered_map<uint32_t, std::shared_ptr<const text::GlyphImage>> images;
    mutable bool kernLoaded = false;
    mutable std::vector<KernPair> kern;

    ~Impl();
    // All below under the engine mutex.
    uint32_t GlyphIndexLocked(char32_t ch) const;
    GlyphBox GlyphLocked(uint32_t glyph) const;
    std::shared_ptr<const text::GlyphImage> ImageLocked(uint32_t glyph) const;
    // Loads the glyph hinted with the synthetic styles applied; false when it cannot be loaded.
    bool LoadStyled(uint32_t glyph, bool hinted) const;
};

}  // namespace plat::gdi
