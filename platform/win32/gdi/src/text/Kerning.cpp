// Kerning pairs from the font's 'kern' table (the format-0 subtables of both table versions),
// turned from glyph pairs into character pairs through the cmap.
#include "text/Engine.h"

#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <map>

namespace plat::gdi {
namespace {

// Builds the list of kerning pairs a realized font reports, with amounts in device pixels. The raw
// table comes from FreeType, is parsed into a map of glyph pairs, and is then joined with a
// reverse cmap that lists the characters of each glyph. The list is made once, under the engine
// lock, and kept in the font's Impl, so later calls just copy it. A font with no usable table gets
// an empty list, which is remembered in the same way.
uint16_t Be16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}
// Bytes promote to int, so the upper ones are widened to unsigned first; a top byte of 0x80 or
// more would otherwise be shifted into the sign bit.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// Glyph pair (left << 16 | right) -> amount in font units. Every read is checked against the table.
std::map<uint32_t, int> ParseKern(const std::vector<uint8_t>& t) {
    std::map<uint32_t, int> pairs;
    // `at` is the offset of the pair count. The pairs start 8 bytes on, past three search fields
    // that a linear walk does not need.
    auto readPairs = [&](size_t at, bool override) {
        if (at + 8 > t.size()) return;
        size_t n = Be16(t, at);
        size_t first = at + 8;
        // Large subtables overflow their 16-bit length field: trust the pair count, bounded by the
        // bytes that are there.
        n = std::min(n, (t.size() - first) / 6);
        for (size_t i = 0; i < n; ++i) {
            size_t p = first + i * 6;
            uint32_t key = static_cast<uint32_t>(Be16(t, p)) << 16 | Be16(t, p + 2);
            // Amounts are signed: 0xFFCE is -50 and moves the glyphs closer.
            int value = static_cast<int16_t>(Be16(t, p + 4));
            // Subtables add up unless one overrides: -50 followed by -10 gives -60, or -10 with
            // the override bit.
            if (override)
                pairs[key] = value;
            else
                pairs[key] += value;
        }
    };
    if (t.size() < 4) return pairs;
    if (Be16(t, 0) == 0) {
        size_t count = Be16(t, 2);
        size_t at = 4;
        for (size_t i = 0; i < count && at + 6 <= t.size(); ++i) {
            size_t length = Be16(t, at + 2);
            unsigned coverage = Be16(t, at + 4);
            bool horizontal = coverage & 1, minimum = coverage & 2, cross = coverage & 4;
            if ((coverage >> 8) == 0 && horizontal && !minimum && !cross)
                readPairs(at + 6, coverage & 8);
            // A length below the 6-byte header leads to no next subtable; zero would add the same
            // pairs again.
            if (length < 6) break;
            at += length;
        }
    } else if (t.size() >= 8 && Be32(t, 0) == 0x00010000) {
        size_t count = Be32(t, 4);
        size_t at = 8;
        for (size_t i = 0; i < count && at + 8 <= t.size(); ++i) {
            size_t length = Be32(t, at);
            unsigned coverage = Be16(t, at + 4);
            // The low byte is the format here, and the top three bits mark vertical, cross-stream
            // and variation data. This version has no override bit, so its subtables accumulate.
            if ((coverage & 0xFF) == 0 && !(coverage & 0xE000)) readPairs(at + 8, false);
            if (length < 8) break;
            at += length;
        }
    }
    return pairs;
}

}  // namespace

std::vector<KernPair> RealizedFont::KerningPairs() const {
    std::lock_guard guard(text::Lock());
    Impl& f = *impl_;
    if (f.kernLoaded) return f.kern;
    // Set before the work, so a font that fails below is not tried again.
    f.kernLoaded = true;
    if (!f.face || !FT_IS_SFNT(f.face)) return f.kern;
    FT_ULong length = 0;
    // With no buffer and a zero length, FreeType just reports the table's size.
    if (FT_Load_Sfnt_Table(f.face, TTAG_kern, 0, nullptr, &length) != 0 || length == 0)
        return f.kern;
    std::vector<uint8_t> table(length);
    if (FT_Load_Sfnt_Table(f.face, TTAG_kern, 0, table.data(), &length) != 0) return f.kern;
    std::map<uint32_t, int> glyphPairs = ParseKern(table);
    if (glyphPairs.empty()) return f.kern;

    std::map<uint32_t, std::vector<char16_t>> charsOf;  // glyph -> characters
    FT_UInt glyph = 0;
    for (FT_ULong ch = FT_Get_First_Char(f.face, &glyph); glyph != 0;
         ch = FT_Get_Next_Char(f.face, ch, &glyph)) {
        if (ch > 0xFFFF) continue;
        if (f.symbolCmap && ch >= 0xF000 && ch <= 0xF0FF) ch &= 0xFF;
        charsOf[glyph].push_back(static_cast<char16_t>(ch));
    }
    const long upem = f.face->units_per_EM > 0 ? f.face->units_per_EM : 1000;
    for (const auto& [key, value] : glyphPairs) {
        auto left = charsOf.find(key >> 16);
        auto right = charsOf.find(key & 0xFFFF);
        if (left == charsOf.end() || right == charsOf.end()) continue;
        // Rounds half away from zero on both sides: -50 units at 20 ppem and 1000 per em is -1000,
        // giving -(1500 / 1000) = -1.
        long long num = static_cast<long long>(value) * f.size.ppemX;
        int amount =
                static_cast<int>(num >= 0 ? (num + upem / 2) / upem : -((-num + upem / 2) / upem));
        for (char16_t a : left->second)
            for (char16_t b : right->second) f.kern.push_back({a, b, amount});
    }
    // The map was ordered by glyph index, which says nothing about character order.
    std::sort(f.kern.begin(), f.kern.end(), [](const KernPair& x, const KernPair& y) {
        return x.first != y.first ? x.first < y.first : x.second < y.second;
    });
    return f.kern;
}

}  // namespace plat::gdi
