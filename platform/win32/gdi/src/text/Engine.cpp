// Realized fonts: a face file at a pixel size, its platform metrics, and cached glyphs.
#include "text/Engine.h"

#include FT_BBOX_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <list>
#include <numbers>

#include "plat/CodePage.h"
#include "plat/Trace.h"

namespace plat::gdi::text {
namespace {

// Turns a LOGFONT into a shared, cached font and answers requests for its metrics, glyph indexes,
// boxes, images and outlines through FreeType. RealizeFont searches a most-recently-used list and
// on a miss calls Build, which resolves the face, loads its file, chooses the pixel size and fills
// in the metrics. Glyph work goes through LoadStyled, which leaves its result in the face's one
// glyph slot. Caches and slot are therefore guarded by one lock, and methods ending in Locked
// expect the caller to hold it.
std::recursive_mutex g_mutex;
FT_Library g_library = nullptr;

struct Cache {
    // Weak, so a file's bytes are freed once the last font using them is gone; the realized list
    // is what keeps recent ones alive.
    std::map<std::string, std::weak_ptr<FaceFile>> files;
    // Most recently used first.
    std::list<std::pair<std::string, std::shared_ptr<const RealizedFont>>> realized;
    static constexpr size_t kMaxRealized = 48;
};
Cache& TheCache() {
    // Allocated once and not deleted, so fonts still in use while the process exits do not meet a
    // destroyed cache.
    static Cache* cache = new Cache;
    return *cache;
}

}  // namespace

// Starts FreeType on first use. A failed start leaves the pointer null, so the next call tries
// again and Build falls back to a font without a face.
FT_Library Library() {
    if (!g_library) {
        if (FT_Init_FreeType(&g_library) != 0) {
            Trace("fonts: FreeType could not start\n");
            g_library = nullptr;
            return nullptr;
        }
        // Fix the hinting engine so that metrics never depend on the environment.
        FT_UInt version = TT_INTERPRETER_VERSION_40;
        FT_Property_Set(g_library, "truetype", "interpreter-version", &version);
    }
    return g_library;
}

// The mutex has to be recursive: RealizeFont holds it while dropping an old font, and that font's
// destructor takes it again on the same thread.
std::recursive_mutex& Lock() {
    return g_mutex;
}

// The lookup creates an empty entry for a new key. A missing or empty file leaves it empty, so a
// later call tries the disk again.
std::shared_ptr<FaceFile> LoadFaceFile(const std::string& path, int index) {
    auto& cache = TheCache();
    std::string key = path + "#" + std::to_string(index);
    if (auto found = cache.files[key].lock()) return found;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    auto file = std::make_shared<FaceFile>();
    file->path = path;
    file->index = index;
    file->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (file->bytes.empty()) return nullptr;
    cache.files[key] = file;
    return file;
}

// Positive heights ask for a cell, negative ones for the em, and 0 means a cell of 16. With 1000
// units per em, ascent 900 and descent 300, a height of 24 gives 24 * 1000 / 1200 = 20 pixels per
// em, ascent 18 and descent 6; a height of -20 arrives at the same font.
SizedMetrics SizeFor(FT_Face face, int height, int width) {
    SizedMetrics m;
    const long upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType reports a missing OS/2 table by this version, with the other fields meaningless.
    if (os2 && os2->version == 0xFFFF) os2 = nullptr;
    long winA = os2 ? os2->usWinAscent : face->ascender;
    long winD = os2 ? os2->usWinDescent : -face->descender;
    // The sum is a divisor below, so fonts with zero or negative extents fall back first to the
    // face's own values and then to a 4:1 split of the em.
    if (winA + winD <= 0) winA = face->ascender, winD = -face->descender;
    if (winA + winD <= 0) winA = upem * 4 / 5, winD = upem / 5;

    // Clamped so that extreme requests stay within what the later arithmetic and FreeType can
    // take.
    int h = height == 0 ? 16 : std::clamp(height, -16384, 16384);
    if (h > 0) {
        m.ppemY = std::max(1L, text::RoundDiv(static_cast<long long>(h) * upem, winA + winD));
        m.ascent = std::clamp(
                static_cast<int>(text::RoundDiv(static_cast<long long>(h) * winA, winA + winD)), 0,
                h);
        // Taken as the remainder, so that ascent and descent add up to the requested height
        // whatever the rounding did.
        m.descent = h - m.ascent;
    } else {
        m.ppemY = -h;
        m.ascent = text::RoundDiv(static_cast<long long>(winA) * m.ppemY, upem);
        m.descent = text::RoundDiv(static_cast<long long>(winD) * m.ppemY, upem);
    }
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    long spacing = hhea ? hhea->Ascender - hhea->Descender + hhea->Line_Gap : face->height;
    // The line spacing beyond the cell. In the example above a spacing of 1300 units leaves 100,
    // or 2 pixels; tighter spacing counts as 0.
    m.externalLeading = std::max(
            0L, text::RoundDiv(static_cast<long long>(spacing - (winA + winD)) * m.ppemY, upem));
    if (width == 0) {
        m.ppemX = m.ppemY;
    } else {
        // A requested width is an average character width, so it is scaled by the font's own
        // average: 8 pixels with an average of 500 in 1000 units gives 16 pixels per em. The sign
        // is ignored.
        long avg = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
        m.ppemX = std::max(
                1L, text::RoundDiv(static_cast<long long>(std::min(std::abs(width), 16384)) * upem,
                                   avg));
    }
    return m;
}

// Goes from the firmest evidence to the weakest: fixed pitch, the PANOSE bytes, the OS/2 family
// class, and last the word "Sans" in the family name. PANOSE values not listed here fall through
// to the class.
BYTE FamilyBits(FT_Face face) {
    if (FT_IS_FIXED_WIDTH(face)) return FF_MODERN;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF) {
        const BYTE* panose = os2->panose;
        if (panose[0] == 3) return FF_SCRIPT;
        if (panose[0] == 4 || panose[0] == 5) return FF_DECORATIVE;
        if (panose[0] == 2) return panose[1] >= 11 && panose[1] <= 13 ? FF_SWISS : FF_ROMAN;
        int cls = os2->sFamilyClass >> 8;
        if (cls == 8) return FF_SWISS;
        if (cls >= 1 && cls <= 7) return FF_ROMAN;
        if (cls == 10) return FF_SCRIPT;
        if (cls == 9 || cls == 12) return FF_DECORATIVE;
    }
    std::string family = face->family_name ? face->family_name : "";
    return family.find("Sans") != std::string::npos ? FF_SWISS : FF_ROMAN;
}

void CopyBitmap(FT_GlyphSlot slot, GlyphImage* image) {
    const FT_Bitmap& bm = slot->bitmap;
    image->left = slot->bitmap_left;
    image->top = slot->bitmap_top;
    image->width = static_cast<int>(bm.width);
    image->height = static_cast<int>(bm.rows);
    image->coverage.resize(static_cast<size_t>(image->width) * image->height);
    for (int y = 0; y < image->height; ++y) {
        // The pitch is signed, and negative when rows are stored bottom first, so the offset must
        // be computed as a signed number.
        const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        uint8_t* out = image->coverage.data() + static_cast<size_t>(y) * image->width;
        // Both render modes end up as one byte per pixel without row padding; a set monochrome bit
        // becomes 255.
        for (int x = 0; x < image->width; ++x)
            out[x] = bm.pixel_mode == FT_PIXEL_MODE_MONO
                             ? ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0)
                             : row[x];
    }
}

// Replaces DEFAULT_CHARSET by the character set of the system's ANSI page. RealizeFont does this
// before forming its key, so the font reports a concrete set.
BYTE ResolveCharSet(BYTE charset) {
    if (charset != DEFAULT_CHARSET) return charset;
    switch (AnsiCodePage()) {
        case 1255:
            return HEBREW_CHARSET;
        case 1256:
            return ARABIC_CHARSET;
        case 932:
            return SHIFTJIS_CHARSET;
        case 936:
            return GB2312_CHARSET;
        default:
            return ANSI_CHARSET;
    }
}

}  // namespace plat::gdi::text

namespace plat::gdi {

using text::GlyphImage;
using text::Lock;

UINT CodePageOfCharSet(BYTE charset) {
    UINT page;
    switch (charset) {
        case ANSI_CHARSET:
            page = 1252;
            break;
        case DEFAULT_CHARSET:
            return AnsiCodePage();
        case SYMBOL_CHARSET:
            // 0 stands for "no conversion" and is tested for by NarrowToWide and DrawTextExA. It
            // returns directly because the check at the end would turn it into 1252.
            return 0;
        case SHIFTJIS_CHARSET:
            page = 932;
            break;
        case HANGEUL_CHARSET:
            page = 949;
            break;
        case JOHAB_CHARSET:
            page = 1361;
            break;
        case GB2312_CHARSET:
            page = 936;
            break;
        case CHINESEBIG5_CHARSET:
            page = 950;
            break;
        case GREEK_CHARSET:
            page = 1253;
            break;
        case TURKISH_CHARSET:
            page = 1254;
            break;
        case VIETNAMESE_CHARSET:
            page = 1258;
            break;
        case HEBREW_CHARSET:
            page = 1255;
            break;
        case ARABIC_CHARSET:
            page = 1256;
            break;
        case BALTIC_CHARSET:
            page = 1257;
            break;
        case RUSSIAN_CHARSET:
            page = 1251;
            break;
        case THAI_CHARSET:
            page = 874;
            break;
        case EASTEUROPE_CHARSET:
            page = 1250;
            break;
        case OEM_CHARSET:
            page = 437;
            break;
        case MAC_CHARSET:
            page = 10000;
            break;
        default:
            page = 1252;
            break;
    }
    // Pages without tables here read as Windows-1252.
    return IsKnownCodePage(page) ? page : 1252;
}

// Makes exactly one UTF-16 unit per character, with '?' where nothing converts. charOfByte, when
// given, maps byte positions to output positions: on page 932 the bytes 41 82 A0 give two units
// and the map 0, 1, 1.
std::u16string NarrowToWide(std::string_view text, UINT codePage, std::vector<int>* charOfByte) {
    std::u16string out;
    out.reserve(text.size());
    if (charOfByte) charOfByte->assign(text.size(), 0);
    if (codePage == 0) {  // symbol fonts: the byte is the code
        for (size_t i = 0; i < text.size(); ++i) {
            if (charOfByte) (*charOfByte)[i] = static_cast<int>(out.size());
            out.push_back(static_cast<unsigned char>(text[i]));
        }
        return out;
    }
    bool dbcs = codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
    if (!dbcs) {
        // One table per page: conversions of single bytes are cached.
        static std::mutex tableLock;
        // Entries are not changed or removed once added, and map nodes do not move, so the table
        // can be read after tableLock is released.
        static std::map<UINT, std::array<char16_t, 256>> tables;
        const std::array<char16_t, 256>* table;
        {
            std::lock_guard guard(tableLock);
            auto it = tables.find(codePage);
            if (it == tables.end()) {
                std::array<char16_t, 256> t{};
                for (int b = 0; b < 256; ++b) {
                    char c = static_cast<char>(b);
                    std::u16string w = AnsiToWide(std::string_view(&c, 1), codePage);
                    t[b] = w.empty() ? u'?' : w[0];
                }
                it = tables.emplace(codePage, t).first;
            }
            table = &it->second;
        }
        for (size_t i = 0; i < text.size(); ++i) {
            if (charOfByte) (*charOfByte)[i] = static_cast<int>(out.size());
            out.push_back((*table)[static_cast<unsigned char>(text[i])]);
        }
        return out;
    }
    for (size_t i = 0; i < text.size();) {
        // A lead byte at the very end has no partner and is converted alone.
        size_t n =
                (i + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[i]), codePage))
                        ? 2
                        : 1;
        std::u16string w = AnsiToWide(text.substr(i, n), codePage);
        if (charOfByte)
            for (size_t k = 0; k < n; ++k) (*charOfByte)[i + k] = static_cast<int>(out.size());
        out.push_back(w.empty() ? u'?' : w[0]);
        i += n;
    }
    return out;
}

// ---- realized fonts ----------------------------------------------------------------------------

RealizedFont::Impl::~Impl() {
    std::lock_guard guard(Lock());
    if (face) FT_Done_Face(face);
}

uint32_t RealizedFont::Impl::GlyphIndexLocked(char32_t ch) const {
    if (!face) return 0;
    // latin holds the index plus one, so 0 means not looked up yet while a missing glyph, index 0,
    // is remembered as 1.
    if (ch < 256 && latin[ch]) return latin[ch] - 1;
    if (ch >= 256) {
        auto it = cmap.find(ch);
        if (it != cmap.end()) return it->second;
    }
    uint32_t g = FT_Get_Char_Index(face, ch);
    // Symbol fonts often map their characters at U+F000 to U+F0FF, so byte 0x41 is tried again as
    // 0xF041.
    if (g == 0 && symbolCmap && ch < 256) g = FT_Get_Char_Index(face, 0xF000 | ch);
    if (ch < 256)
        latin[ch] = g + 1;
    else
        cmap[ch] = g;
    return g;
}

// Loads a glyph with synthetic italic and bold applied and leaves it in face->glyph. It stays
// there until the next load on this face, so the caller must keep the lock while using it. Bitmap
// glyphs are refused, since the code after this works on outlines.
bool RealizedFont::Impl::LoadStyled(uint32_t glyph, bool hinted) const {
    if (!face) return false;
    // Stretched sizes go unhinted: the hinting programs assume square pixels per em.
    if (size.ppemX != size.ppemY) hinted = false;
    FT_Int32 flags = FT_LOAD_NO_BITMAP | (hinted ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING);
    if (FT_Load_Glyph(face, glyph, flags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    if (resolved.choice.synthItalic) {
        FT_Matrix shear{0x10000, text::kItalicShear, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
    }
    // Thickens sideways by boldStrength and by nothing vertically, so bold glyphs keep their
    // height. The slot's advance does not change, which is why GlyphLocked adds boldExtra itself.
    if (boldStrength) FT_Outline_EmboldenXY(&slot->outline, boldStrength, 0);
    return true;
}

// A glyph that cannot be loaded is cached as an all-zero box, so the failure is not repeated; one
// without points, such as a space, keeps its advance. The box is for upright text, as the
// escapement is not applied here.
GlyphBox RealizedFont::Impl::GlyphLocked(uint32_t glyph) const {
    auto it = boxes.find(glyph);
    if (it != boxes.end()) return it->second;
    GlyphBox box;
    if (LoadStyled(glyph, true)) {
        FT_GlyphSlot slot = face->glyph;
        // Advances are in 64ths of a pixel and rounded to the nearest: 499 + 32 = 531, and 531 >>
        // 6 is 8.
        box.advance = static_cast<int>((slot->advance.x + 32) >> 6) + boldExtra;
        if (slot->outline.n_points > 0) {
            FT_BBox bb;
            FT_Outline_Get_BBox(&slot->outline, &bb);
            // The box is widened to whole pixels: left and bottom round down, right and top round
            // up. An xMin of -10 gives -1 and an xMax of 400 gives 7.
            int left = static_cast<int>(bb.xMin >> 6);
            int right = static_cast<int>((bb.xMax + 63) >> 6);
            int top = static_cast<int>((bb.yMax + 63) >> 6);
            int bottom = static_cast<int>(bb.yMin >> 6);
            if (right > left && top > bottom) {
                box.left = left;
                box.top = top;
                box.width = right - left;
                box.height = top - bottom;
            }
        }
    }
    boxes.emplace(glyph, box);
    return box;
}

// Does not return null: a glyph that is blank or fails to render gets an empty image, and that is
// cached as well.
std::shared_ptr<const GlyphImage> RealizedFont::Impl::ImageLocked(uint32_t glyph) const {
    auto it = images.find(glyph);
    if (it != images.end()) return it->second;
    auto image = std::make_shared<GlyphImage>();
    if (LoadStyled(glyph, true) && face->glyph->outline.n_points > 0) {
        FT_GlyphSlot slot = face->glyph;
        if (escapement % 3600 != 0) {
            // The escapement is in tenths of a degree and the matrix in 16.16. At 900 the cosine
            // is 0 and the sine 0x10000, so (x, y) goes to (-y, x), a quarter turn
            // counter-clockwise with y pointing up.
            double a = escapement * std::numbers::pi / 1800.0;
            FT_Fixed c = static_cast<FT_Fixed>(std::lround(std::cos(a) * 65536));
            FT_Fixed s = static_cast<FT_Fixed>(std::lround(std::sin(a) * 65536));
            FT_Matrix rot{c, -s, s, c};
            FT_Outline_Transform(&slot->outline, &rot);
        }
        if (FT_Render_Glyph(slot, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0)
            text::CopyBitmap(slot, image.get());
    }
    images.emplace(glyph, image);
    return image;
}

RealizedFont::RealizedFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RealizedFont::~RealizedFont() = default;

const TEXTMETRICW& RealizedFont::Metrics() const {
    return impl_->tm;
}
std::u16string RealizedFont::FaceName() const {
    return impl_->resolved.faceName;
}
std::string RealizedFont::FilePath() const {
    return impl_->file ? impl_->file->path : std::string();
}
BYTE RealizedFont::CharSet() const {
    return impl_->charset;
}
UINT RealizedFont::CodePage() const {
    return impl_->codePage;
}
int RealizedFont::UnitsPerEm() const {
    // Without a face a common em size is reported, so that callers can divide by it.
    return impl_->face ? impl_->face->units_per_EM : 2048;
}
int RealizedFont::EmPixels() const {
    return impl_->size.ppemY;
}
int RealizedFont::UnderlinePosition() const {
    return impl_->ulPos;
}
int RealizedFont::UnderlineThickness() const {
    return impl_->ulThick;
}
int RealizedFont::StrikeoutPosition() const {
    return impl_->soPos;
}
int RealizedFont::StrikeoutThickness() const {
    return impl_->soThick;
}

uint32_t RealizedFont::GlyphIndex(char32_t ch) const {
    std::lock_guard guard(Lock());
    return impl_->GlyphIndexLocked(ch);
}

GlyphBox RealizedFont::Glyph(uint32_t glyphIndex) const {
    std::lock_guard guard(Lock());
    return impl_->GlyphLocked(glyphIndex);
}

// Adds up upright advances with the lock held for the whole text. Tabs get no special treatment,
// and each character is measured on its own.
int RealizedFont::Measure(std::u16string_view text) const {
    std::lock_guard guard(Lock());
    int width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t ch = text[i];
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its
            // partner is looked up under its own value.
            ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        width += impl_->GlyphLocked(impl_->GlyphIndexLocked(ch)).advance;
    }
    return width;
}

namespace {

// FreeType's outline as the platform's records: runs of lines, quadratic splines whose last point
// lies on the curve, and cubic splines in threes. The contours and records out already holds are
// written over, so that a vector kept from glyph to glyph keeps its storage.
void ConvertOutline(const FT_Outline& outline, std::vector<OutlineContour>* out) {
    size_t contoursUsed = 0;
    auto fx = [](const FT_Vector& v) {
        // FreeType's 26.6 numbers become 16.16: one pixel, 64, times 1024 is 65536.
        return OutlinePoint{static_cast<int32_t>(v.x * 1024), static_cast<int32_t>(v.y * 1024)};
    };
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        // FreeType stores the index of each contour's last point, so the next contour starts one
        // after it.
        int last = outline.contours[c];
        int n = last - first + 1;
        if (n <= 0) {
            first = last + 1;
            continue;
        }
        const FT_Vector* p = outline.points + first;
        const char* tags = outline.tags + first;
        auto tag = [&](int i) { return FT_CURVE_TAG(tags[i]); };
        if (contoursUsed == out->size()) out->emplace_back();
        OutlineContour& contour = (*out)[contoursUsed++];
        size_t records = 0;
        // A new record, over an old one where there is one.
        auto add = [&](int type) -> OutlineCurve& {
            if (records == contour.curves.size()) contour.curves.emplace_back();
            OutlineCurve& curve = contour.curves[records++];
            curve.type = type;
            curve.points.clear();
            return curve;
        };
        // Looks for a point on the curve to start from, since a contour's first point may be a
        // control point.
        int s = -1;
        for (int i = 0; i < n; ++i)
            if (tag(i) == FT_CURVE_TAG_ON) {
                s = i;
                break;
            }
        int begin;  // index of the first point after the start
        if (s < 0) {
            // No point on the curve: the contour starts halfway between its last and first points.
            FT_Vector mid{(p[n - 1].x + p[0].x) / 2, (p[n - 1].y + p[0].y) / 2};
            contour.start = fx(mid);
            begin = 0;
        } else {
            contour.start = fx(p[s]);
            begin = s + 1;
        }
        // Points left after the start; the loop makes one extra round that supplies the start as
        // end point. With n = 4 and s = 1 it visits 2, 3 and 0 and then closes. A contour started
        // at a midpoint still has all n points to visit.
        int count = s < 0 ? n : n - 1;
        bool open = false;  // the last curve record still waits for its end point
        for (int k = 0; k <= count; ++k) {
            bool closing = k == count;
            int idx = (begin + k) % n;
            int t = closing ? FT_CURVE_TAG_ON : tag(idx);
            OutlinePoint pt = closing ? contour.start : fx(p[idx]);
            // Looked up afresh each round, because add may grow the vector and move the records.
            OutlineCurve* back = records ? &contour.curves[records - 1] : nullptr;
            if (t == FT_CURVE_TAG_ON) {
                // An open curve takes this point as its end. For the points on A, off B, off C, on
                // D, the start is A and one quadratic record holds B, C and D.
                if (open) {
                    back->points.push_back(pt);
                    open = false;
                } else if (closing) {
                    break;  // a straight closing edge is implied
                } else if (back && back->type == TT_PRIM_LINE) {
                    back->points.push_back(pt);
                } else {
                    add(TT_PRIM_LINE).points.push_back(pt);
                }
            } else {
                int type = t == FT_CURVE_TAG_CONIC ? TT_PRIM_QSPLINE : TT_PRIM_CSPLINE;
                // A cubic record takes further segments; a quadratic record ends at its first
                // on-curve point, since the ones between its controls are implied.
                bool join = back && back->type == type && (open || type == TT_PRIM_CSPLINE);
                (join ? *back : add(type)).points.push_back(pt);
                open = true;
            }
        }
        // Cuts off records left over from an earlier glyph that had more of them.
        contour.curves.resize(records);
        first = last + 1;
    }
    out->resize(contoursUsed);
}

}  // namespace

// Returns the outline with synthetic styles but without hinting or escapement. The optional matrix
// is xx, xy, yx, yy in 16.16, and null means no change. A failed load clears contours, so old data
// from a reused vector is not taken for this glyph.
bool RealizedFont::Outline(uint32_t glyphIndex, std::vector<OutlineContour>* contours,
                           const int32_t matrix[4]) const {
    std::lock_guard guard(Lock());
    if (!impl_->LoadStyled(glyphIndex, false)) {
        contours->clear();
        return false;
    }
    FT_Outline& outline = impl_->face->glyph->outline;
    if (matrix) {
        FT_Matrix m{matrix[0], matrix[1], matrix[2], matrix[3]};
        if (m.xx != 0x10000 || m.xy != 0 || m.yx != 0 || m.yy != 0x10000)
            FT_Outline_Transform(&outline, &m);
    }
    ConvertOutline(outline, contours);
    return true;
}

namespace text {

bool RenderTransformed(const RealizedFont& font, uint32_t glyph, const int32_t matrix[4], bool mono,
                       GlyphImage* image, POINT* advance) {
    std::lock_guard guard(Lock());
    const RealizedFont::Impl& f = font.impl();
    // Asked for first, because on a cache miss GlyphLocked loads into the same slot and would
    // overwrite an outline already transformed there.
    int adv = f.GlyphLocked(glyph).advance;
    if (!f.LoadStyled(glyph, true)) return false;
    FT_GlyphSlot slot = f.face->glyph;
    FT_Matrix m{matrix[0], matrix[1], matrix[2], matrix[3]};
    bool identity = m.xx == 0x10000 && m.xy == 0 && m.yx == 0 && m.yy == 0x10000;
    if (!identity) FT_Outline_Transform(&slot->outline, &m);
    // The upright advance is carried through the matrix's first column: 10 pixels under a quarter
    // turn, xx = 0 and yx = 0x10000, become (0, 10) with y pointing up.
    advance->x = static_cast<LONG>(std::lround(adv * (m.xx / 65536.0)));
    advance->y = static_cast<LONG>(std::lround(adv * (m.yx / 65536.0)));
    *image = GlyphImage{};
    // A blank glyph counts as success: the image stays empty but the advance is valid.
    if (slot->outline.n_points == 0) return true;
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return false;
    CopyBitmap(slot, image);
    return true;
}

}  // namespace text

// ---- realization -------------------------------------------------------------------------------

namespace {

// Needs size, charset, resolved face and bold values filled in, and the pixel size set on the
// face, because it measures glyphs through GlyphLocked and those boxes stay cached.
void FillMetrics(RealizedFont::Impl& f) {
    FT_Face face = f.face;
    TEXTMETRICW& tm = f.tm;
    const text::SizedMetrics& s = f.size;
    tm.tmAscent = s.ascent;
    tm.tmDescent = s.descent;
    tm.tmHeight = s.ascent + s.descent;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - s.ppemY);
    tm.tmExternalLeading = s.externalLeading;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = f.lf.lfItalic || f.resolved.choice.italic ? 1 : 0;
    tm.tmUnderlined = f.lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = f.lf.lfStrikeOut ? 1 : 0;
    tm.tmCharSet = f.charset;
    tm.tmOverhang = 0;
    // Without a face, widths are guessed from the em and nothing below may run, as it reads the
    // font's tables.
    if (!face) {
        tm.tmAveCharWidth = std::max(1, s.ppemX / 2);
        tm.tmMaxCharWidth = s.ppemX;
        tm.tmWeight = FW_NORMAL;
        tm.tmPitchAndFamily = TMPF_FIXED_PITCH;
        return;
    }
    const long upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version == 0xFFFF) os2 = nullptr;
    bool fixed = FT_IS_FIXED_WIDTH(face);
    if (fixed) {
        tm.tmAveCharWidth = f.GlyphLocked(f.GlyphIndexLocked(' ')).advance;
    } else {
        long avg = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : 0;
        tm.tmAveCharWidth =
                avg ? text::RoundDiv(static_cast<long long>(avg) * s.ppemX, upem) + f.boldExtra
                    : f.GlyphLocked(f.GlyphIndexLocked('x')).advance;
    }
    if (tm.tmAveCharWidth <= 0) tm.tmAveCharWidth = 1;
    tm.tmMaxCharWidth = std::max<LONG>(
            tm.tmAveCharWidth,
            text::RoundDiv(static_cast<long long>(face->max_advance_width) * s.ppemX, upem) +
                    f.boldExtra);
    if (os2) {
        tm.tmFirstChar = os2->usFirstCharIndex;
        tm.tmLastChar = os2->usLastCharIndex;
    }
    const FaceChoice& ch = f.resolved.choice;
    // A weight class outside 100 to 1000 is ignored and the face's bold flag decides; synthetic
    // bold overrides either.
    int weight = os2 && os2->usWeightClass >= 100 && os2->usWeightClass <= 1000 ? os2->usWeightClass
                 : ch.bold                                                      ? FW_BOLD
                                                                                : FW_NORMAL;
    if (ch.synthBold) weight = FW_BOLD;
    tm.tmWeight = weight;
    BYTE pf = text::FamilyBits(face);
    // Despite its name, this bit is set for variable pitch, so it is added when the font is not
    // fixed.
    if (!fixed) pf |= TMPF_FIXED_PITCH;
    if (!f.resolved.rasterOnPlatform) pf |= TMPF_VECTOR | TMPF_TRUETYPE;
    tm.tmPitchAndFamily = pf;

    // Underline and strike-out bars, kept inside the cell.
    auto scale = [&](long v) {
        return static_cast<int>(text::RoundDiv(static_cast<long long>(v) * s.ppemY, upem));
    };
    int ulThickUnits = face->underline_thickness > 0 ? face->underline_thickness : upem / 14;
    f.ulThick = std::max(1, scale(ulThickUnits));
    // The font gives the middle of the underline, so half the thickness is added to reach its top.
    // At 20 pixels for 1000 units, position -125 and thickness 50 give scale(-100) = -2. A font
    // that gives neither value gets half the descent.
    int ulTop = face->underline_thickness > 0 || face->underline_position != 0
                        ? scale(face->underline_position + ulThickUnits / 2)
                        : -std::max(1, s.descent / 2);
    // Offsets below the baseline are negative. The bar must end within the descent, and the next
    // line moves it off the baseline when there is a pixel to spare.
    f.ulPos = std::clamp(ulTop, -std::max(0, s.descent - f.ulThick), 0);
    if (f.ulPos == 0 && s.descent > f.ulThick) f.ulPos = -1;
    int soSize = os2 && os2->yStrikeoutSize > 0 ? os2->yStrikeoutSize : ulThickUnits;
    int soPosUnits = os2 && os2->yStrikeoutPosition > 0 ? os2->yStrikeoutPosition : upem * 3 / 10;
    f.soThick = std::max(1, scale(soSize));
    // At least one thickness above the baseline, so the bar does not dip below it.
    f.soPos = std::max(f.soThick, scale(soPosUnits));
}

std::string KeyOf(const LOGFONTW& lf, BYTE charset) {
    // Uses the structure's raw bytes, so equal requests match only if the bytes behind the name's
    // terminator are equal too; RealizeFont clears them. The resolved set is added because
    // DEFAULT_CHARSET alone does not tell which one was used.
    std::string key(reinterpret_cast<const char*>(&lf), sizeof(lf));
    key.push_back(static_cast<char>(charset));
    return key;
}

// The faces that were bitmap fonts came only in a few cell sizes. A request takes the largest size
// not above it, or the smallest when all are above, so that dialogs and skins keep the proportions
// they were laid out with instead of shrinking to unreadable sizes.
const struct RasterFace {
    const char16_t* face;
    // Must not be empty and must be in ascending order, as RasterCellHeight takes the first as the
    // smallest and the last one that fits as the largest.
    std::vector<int> cells;
} kRasterFaces[] = {
    {u"MS Sans Serif", {13, 16, 20, 24, 29, 37}},
    {u"MS Shell Dlg", {13, 16, 20, 24, 29, 37}},
    {u"Courier", {13, 16, 20}},
    {u"System", {16}},
};

const RasterFace* FindRasterFace(const LOGFONTW& lf) {
    // Reads up to the terminator, so the name must have one. The comparison below ignores case for
    // ASCII letters.
    std::u16string name(lf.lfFaceName);
    for (const auto& raster : kRasterFaces) {
        std::u16string candidate(raster.face);
        if (name.size() == candidate.size() &&
            std::equal(name.begin(), name.end(), candidate.begin(), [](char16_t a, char16_t b) {
                auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
                return fold(a) == fold(b);
            }))
            return &raster;
    }
    return nullptr;
}

bool IsRasterFace(const LOGFONTW& lf) { return FindRasterFace(lf) != nullptr; }

// Other faces get their height back unchanged, sign included; raster faces get a positive cell
// height. For "MS Sans Serif" a cell of 18 gives 16, 10 gives 13 and 100 gives 37.
int RasterCellHeight(const LOGFONTW& lf, FT_Face face, int height) {
    const RasterFace* raster = FindRasterFace(lf);
    if (!raster)
        return height;
    int cell = height;
    if (height == 0) {
        cell = 16;
    } else if (height < 0) {
        // A character height: the cell it makes in this face.
        text::SizedMetrics sized = text::SizeFor(face, height, 0);
        cell = sized.ascent + sized.descent;
    }
    int chosen = raster->cells.front();
    for (int c : raster->cells)
        if (c <= cell)
            chosen = c;
    return chosen;
}

// Returns a font even when no face can be opened, with estimated metrics and blank glyphs, so
// callers need no null check.
std::unique_ptr<RealizedFont::Impl> Build(const LOGFONTW& lf, BYTE charset) {
    auto f = std::make_unique<RealizedFont::Impl>();
    f->lf = lf;
    f->charset = charset;
    f->codePage = CodePageOfCharSet(charset);
    f->resolved = text::Resolve(lf);
    f->antialias = lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY;
    // Brought into 0 to 3599: -900 becomes 2700. The first remainder alone would stay negative.
    f->escapement = ((lf.lfEscapement % 3600) + 3600) % 3600;
    FT_Library lib = text::Library();
    f->file = lib ? text::LoadFaceFile(f->resolved.choice.file, f->resolved.fileIndex) : nullptr;
    if (f->file &&
        FT_New_Memory_Face(lib, f->file->bytes.data(), static_cast<FT_Long>(f->file->bytes.size()),
                           f->file->index, &f->face) != 0) {
        f->face = nullptr;
    }
    if (!f->face) {
        Trace("fonts: no usable face for the font (file \"%s\")\n",
              f->resolved.choice.file.c_str());
        f->size.ppemY =
                lf.lfHeight < 0 ? -lf.lfHeight : std::max(1, lf.lfHeight ? lf.lfHeight : 16);
        f->size.ppemX = f->size.ppemY;
        f->size.ascent = f->size.ppemY * 4 / 5;
        f->size.descent = f->size.ppemY - f->size.ascent;
        FillMetrics(*f);
        return f;
    }
    // Unicode is preferred; the symbol map is selected when there is none, and symbolCmap then
    // turns on the second lookup in GlyphIndexLocked.
    if (FT_Select_Charmap(f->face, FT_ENCODING_UNICODE) != 0 &&
        FT_Select_Charmap(f->face, FT_ENCODING_MS_SYMBOL) == 0)
        f->symbolCmap = true;
    const int cell = RasterCellHeight(lf, f->face, lf.lfHeight);
    f->size = text::SizeFor(f->face, cell, lf.lfWidth);
    // Has to come before the first glyph is loaded, as hinting and the cached boxes depend on the
    // size.
    FT_Set_Pixel_Sizes(f->face, f->size.ppemX, f->size.ppemY);
    if (IsRasterFace(lf)) {
        // The bitmap face held every glyph inside its cell. The outline face standing in for it
        // may hint its lowest stroke, the underscore, a row below the rounded descent, where a
        // control's text box, one cell high, cuts it off: the baseline moves up so that the
        // cell's descent holds it.
        if (FT_Load_Char(f->face, '_', FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) == 0 &&
            f->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_BBox box;
            FT_Outline_Get_BBox(&f->face->glyph->outline, &box);
            // Rounds up to whole pixels: a yMin of -200 is 3.125 pixels deep and counts as 4. With
            // ascent 13 and descent 3 the cell becomes 12 and 4, still 16 high.
            const int depth = static_cast<int>((-box.yMin + 63) >> 6);
            if (depth > f->size.descent && depth < f->size.ascent + f->size.descent) {
                f->size.ascent -= depth - f->size.descent;
                f->size.descent = depth;
            }
        }
    }
    if (f->resolved.choice.synthBold) {
        // One pixel at screen sizes, a twenty-fourth of the em above.
        int strength = std::max(64, ((f->size.ppemY * 64 / 24) + 32) & ~63);
        f->boldStrength = strength;
        f->boldExtra = strength >> 6;
    }
    FillMetrics(*f);
    return f;
}

}  // namespace

std::shared_ptr<const RealizedFont> RealizeFont(const LOGFONTW& lfIn) {
    LOGFONTW lf = lfIn;
    size_t n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
    // A name that fills the array loses its last character to make room for a terminator.
    if (n == LF_FACESIZE) n = LF_FACESIZE - 1;
    // Clears what follows the name, so leftover bytes there do not produce a different key for the
    // same font.
    std::fill(lf.lfFaceName + n, lf.lfFaceName + LF_FACESIZE, u'\0');
    BYTE charset = text::ResolveCharSet(lf.lfCharSet);
    std::string key = KeyOf(lf, charset);

    // Held through search and build, so two threads asking for the same new font do not both build
    // it.
    std::lock_guard guard(Lock());
    auto& list = text::TheCache().realized;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first == key) {
            // Moves the hit to the front without copying, which keeps the least recently used font
            // at the back.
            if (it != list.begin()) list.splice(list.begin(), list, it);
            return list.front().second;
        }
    }
    auto font = std::make_shared<const RealizedFont>(Build(lf, charset));
    list.emplace_front(std::move(key), font);
    // Drops the cache's reference alone; a caller still holding the evicted font can go on using
    // it.
    if (list.size() > text::Cache::kMaxRealized) list.pop_back();
    return font;
}

std::shared_ptr<const RealizedFont> RealizeFont(const LOGFONTA& a) {
    LOGFONTW w;
    // Both structures have the same layout up to the face name, so the leading fields are copied
    // as one block and just the name is converted.
    std::memcpy(&w, &a, offsetof(LOGFONTA, lfFaceName));
    // The length is bounded because a name may fill the array without a terminator.
    std::string_view name(a.lfFaceName, strnlen(a.lfFaceName, LF_FACESIZE));
    std::u16string wide = AnsiToWide(name);
    std::fill(std::begin(w.lfFaceName), std::end(w.lfFaceName), u'\0');
    std::copy_n(wide.begin(), std::min<size_t>(wide.size(), LF_FACESIZE - 1), w.lfFaceName);
    return RealizeFont(w);
}

FaceChoice ResolveFace(const LOGFONTW& lf) {
    return text::Resolve(lf).choice;
}

}  // namespace plat::gdi
