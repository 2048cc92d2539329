/*
 * Identifies a picture file by its extension, measures it from its header and turns it into a
 * frame buffer or a glyph. Giving a name runs Probe, which settles kind, width, height and
 * has_alpha; Decode then relies on these to choose a reader and size its buffer. ReadGlyph calls
 * ReadPixels, which calls Decode and converts the result to the target raster. Failures collect in
 * exception and error_text, so they must be reported before a further Probe resets them.
 */
#include "imaging/PICTURE_FILE.h"

#include <afxapp.h>
#include <afxdoc.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/GLYPH_EXCEPTION.h"
#include "app/PREFERENCE.h"
#include "imaging/D4MATRIX.h"
#include "imaging/PIXARR.h"
#include "imaging/TIFF_INFO.h"
#include "imaging/TRANSFORMER.h"
#include "lang/KError.h"
#include "lang/KPTR.h"
#include "lang/KPaths.h"
#include "lang/KStrings.h"
#include "render/GLYPH.h"
#include "render/KGEN_DOC.h"
#include "render/IMAGEGEAR_PICTURE.h"

namespace {

// Both limits are inclusive and apply to the sizes Probe takes from a Targa or TIFF header. A
// picture outside them is not refused outright but handed to the imaging library.
constexpr int kMinSize = 2;
constexpr int kMaxSize = 3000;

// The free reader functions have no error_text to fill, so they tell the user directly through
// this box.
void ShowPictureReadError() {
    CString text;
    load_string(text, 2453);
    AfxMessageBox(text, MB_OK);
}

// A single Read may deliver less than was asked, so this repeats until n bytes are in or a read
// yields nothing. Callers compare the result with n to detect a file that ends early.
UINT ReadUpTo(CFile* file, void* out, UINT n) {
    UINT total = 0;
    while (total < n) {
        const UINT got = file->Read(static_cast<uint8_t*>(out) + total, n - total);
        if (!got)
            break;
        total += got;
    }
    return total;
}

// Assembling the value byte by byte makes it independent of alignment and of the host's byte
// order: 40 01 in hex gives 0x0140, which is 320.
uint32_t PictureLe16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t PictureLe32(const uint8_t* p) { return PictureLe16(p) | PictureLe16(p + 2) << 16; }

}  // namespace

CString GetPictureFileFilter() {
    CString text;
    load_string(text, 2445);
    return text;
}

CString GetPictureDefaultExt() {
    CString text;
    load_string(text, 2459);
    return text;
}

// One list serves the whole program, because the guard in ReadGlyph has to see names entered by
// outer, unfinished reads. The 10 is the list's allocation step, not a limit on nesting.
CStringList& PicturesBeingRead() {
    static CStringList names(10);
    return names;
}

// Lower-casing comes before the comparisons, so ".TGA" and ".tga" give the same kind. The result
// rests on the name alone; Probe may still change the kind after looking at the content.
int GetPictureType(const CString& name) {
    CString ext = name;
    path_extension(ext);
    ext.MakeLower();
    if (ext == ".tif")
        return PICTURE_FILE::kTiff;
    if (ext == ".tga")
        return PICTURE_FILE::kTarga;
    return IsImportablePictureExt(ext) ? PICTURE_FILE::kImageLibrary : PICTURE_FILE::kNotAPicture;
}

// ---- Targa -------------------------------------------------------------------------------------------

int ReadTargaPixels(CFile* file, FBUF* fbuf) {
    // The buffer must already have the picture's size. A mismatch returns 0 without a message,
    // while truncated or damaged data also shows the read error.
    if (!file || !fbuf || !fbuf->HasPixels())
        return 0;
    const uint64_t length = file->GetLength();
    uint8_t h[18];
    file->SeekToBegin();
    if (ReadUpTo(file, h, 18) != 18) {
        ShowPictureReadError();
        return 0;
    }
    const int type = h[2];
    const int width = static_cast<int>(PictureLe16(h + 12)), height = static_cast<int>(PictureLe16(h + 14));
    const int bpp = h[16] / 8;
    const bool top_first = h[17] & 0x20, right_first = h[17] & 0x10;
    // The file may have changed since it was measured: the header must still match the buffer.
    if ((bpp != 2 && bpp != 3 && bpp != 4) || h[16] % 8 || width != fbuf->Width() || height != fbuf->Height())
        return 0;
    // Pixel data follows the 18-byte header, the identification text of h[0] bytes and the colour
    // map, whose size is entries times bits per entry over 8. With no text and 256 entries of 24
    // bits, that is 18 + 0 + 768 = 786.
    const uint64_t start = 18 + uint64_t{h[0]} + uint64_t{PictureLe16(h + 5)} * h[7] / 8;
    const uint64_t pixels = uint64_t(width) * height;
    const uint64_t bytes = pixels * bpp;
    // Clamping to 0 keeps the unsigned subtraction from wrapping when start lies past the end. The
    // test below then runs before the image is allocated: a run-length picture of 100 by 100
    // pixels at 4 bytes needs at least 79 packets of 5 bytes, so 395 bytes must be left.
    const uint64_t left = length > start ? length - start : 0;
    // A plain image must be in the file; a run-length image of this many pixels needs at least one
    // packet of two bytes or more per 128 pixels.
    if (start > length || (type == 10 ? (pixels + 127) / 128 * (1 + uint64_t(bpp)) > left : bytes > left)) {
        ShowPictureReadError();
        return 0;
    }
    std::vector<uint8_t> image(static_cast<size_t>(bytes));
    file->Seek(static_cast<LONG>(start), CFile::begin);
    if (type == 10) {
        // Packets are cut at the end of the image.
        std::vector<uint8_t> packed(static_cast<size_t>(left));
        if (ReadUpTo(file, packed.data(), static_cast<UINT>(packed.size())) != packed.size()) {
            ShowPictureReadError();
            return 0;
        }
        // i is the read position in the packed data and o the write position in the image. o
        // advances by whole pixels, so the room left divides evenly by bpp.
        size_t i = 0, o = 0;
        while (o < image.size()) {
            if (i >= packed.size()) {
                ShowPictureReadError();
                return 0;
            }
            // The top bit tells a run from raw pixels and the low seven bits hold the count less
            // one. 0x83 repeats the one pixel that follows 4 times; 0x02 is followed by 3 separate
            // pixels.
            const int head = packed[i++];
            const size_t count = static_cast<size_t>(head & 0x7F) + 1;
            const size_t room = (image.size() - o) / bpp;
            const size_t put = std::min(count, room);
            if (head & 0x80) {
                if (i + bpp > packed.size()) {
                    ShowPictureReadError();
                    return 0;
                }
                for (size_t k = 0; k < put; k++, o += bpp)
                    std::memcpy(image.data() + o, packed.data() + i, bpp);
                // A run stores a single pixel however often it is repeated, so the input moves by
                // one pixel only.
                i += bpp;
            } else {
                // The test uses the packet's full count, not the part that fits, so a last packet
                // that overshoots the image must still be present in full.
                if (i + count * bpp > packed.size()) {
                    ShowPictureReadError();
                    return 0;
                }
                std::memcpy(image.data() + o, packed.data() + i, put * bpp);
                o += put * bpp;
                i += count * bpp;
            }
        }
    } else if (ReadUpTo(file, image.data(), static_cast<UINT>(image.size())) != image.size()) {
        ShowPictureReadError();
        return 0;
    }
    const uint8_t* in = image.data();
    for (int r = 0; r < height; r++) {
        // Without the top-first bit the file starts with the bottom row, so in a picture 3 rows
        // high the first row read goes to row 2 of the buffer.
        uint8_t* row = fbuf->Row(top_first ? r : height - 1 - r);
        for (int c = 0; c < width; c++, in += bpp) {
            // Right-to-left files are mirrored here, while the input pointer keeps moving forward
            // through the file's own order.
            uint8_t* out = row + 4 * (right_first ? width - 1 - c : c);
            if (bpp == 4) {
                std::memcpy(out, in, 4);
            } else if (bpp == 3) {
                // The fourth byte keeps what the buffer held before; Decode clears the buffer
                // beforehand and sets the alpha afterwards.
                std::memcpy(out, in, 3);
            } else {
                // Five bits per colour, blue lowest, are scaled by 8, so the brightest value is 31
                // * 8 = 248. The top bit is dropped and alpha is written as 0.
                const uint32_t v = PictureLe16(in);
                out[0] = static_cast<uint8_t>((v & 31) * 8);
                out[1] = static_cast<uint8_t>(((v >> 5) & 31) * 8);
                out[2] = static_cast<uint8_t>(((v >> 10) & 31) * 8);
                out[3] = 0;
            }
        }
    }
    return 1;
}

// ---- TIFF --------------------------------------------------------------------------------------------

namespace {

// The values of a strip tag: in the entry when they fit in its four bytes, else at its offset.
bool ReadStripArray(TIFF_INFO& info, const TIFF_INFO::ARRAY_TAG& tag, std::vector<uint32_t>& out) {
    // Two short values take 4 bytes and sit in the entry itself; two long ones take 8, so
    // tag.value is then a file offset. A single value has already been extracted into tag.value
    // and needs no reading.
    const size_t each = tag.is_long ? 4 : 2;
    const uint64_t bytes = uint64_t{tag.count} * each;
    out.clear();
    if (tag.count == 1) {
        out.push_back(tag.value);
        return true;
    }
    std::vector<uint8_t> raw;
    if (bytes <= 4) {
        raw.assign(tag.inline_bytes, tag.inline_bytes + bytes);
    } else {
        // Checking the offset first lets the second test subtract without wrapping, and both
        // precede the allocation, so raw never grows beyond the file's length.
        if (tag.value > info.Length() || bytes > info.Length() - tag.value) {
            ShowPictureReadError();
            return false;
        }
        raw.resize(static_cast<size_t>(bytes));
        if (!info.Seek(tag.value) || !info.Read(raw.data(), raw.size()))
            return false;
    }
    out.resize(tag.count);
    for (uint32_t i = 0; i < tag.count; i++)
        out[i] = tag.is_long ? info.Value32(raw.data() + 4 * i) : info.Value16(raw.data() + 2 * i);
    return true;
}

}  // namespace

// The directory is parsed afresh instead of being kept from Probe, and its size must still match
// the buffer, as the file was closed in between. When the file has no strip byte counts, counts is
// passed on empty.
int ReadTiffPixels(CFile* file, FBUF* fbuf) {
    if (!file || !fbuf || !fbuf->HasPixels())
        return 0;
    TIFF_INFO info;
    CString error;
    if (!ParseTiffDirectory(info, file, error))
        return 0;
    if (info.width != static_cast<uint32_t>(fbuf->Width()) || info.height != static_cast<uint32_t>(fbuf->Height()))
        return 0;
    std::vector<uint32_t> offsets, counts;
    if (!info.strip_offsets.count ||
        (info.has_strip_byte_counts && info.strip_byte_counts.count != info.strip_offsets.count)) {
        ShowPictureReadError();
        return 0;
    }
    if (!ReadStripArray(info, info.strip_offsets, offsets))
        return 0;
    if (info.has_strip_byte_counts && !ReadStripArray(info, info.strip_byte_counts, counts))
        return 0;
    return ReadTiffStrips(info, fbuf, offsets, counts);
}

// ---- the picture file --------------------------------------------------------------------------------

PICTURE_FILE::PICTURE_FILE() { exception.m_lOsError = -1; }

PICTURE_FILE::PICTURE_FILE(const CString& n) : name(n) {
    exception.m_lOsError = -1;
    Probe();
}

PICTURE_FILE::~PICTURE_FILE() = default;

void PICTURE_FILE::SetFileName(const CString& n) {
    name = n;
    Probe();
}

int PICTURE_FILE::ClearSize() {
    width = height = has_alpha = 0;
    return 1;
}

// After this, width and height are nonzero only for a Targa or TIFF picture that passed its header
// reader and the size limits. An imaging library picture leaves with both at 0, which Decode
// depends on. An empty name returns early and leaves kind and sizes as they were.
void PICTURE_FILE::Probe() {
    raster = RASTER();
    if (name.IsEmpty())
        return;
    kind = GetPictureType(name);
    if (kind == kNotAPicture)
        return;
    error_text.Empty();
    // Clearing the cause matters because ReportError treats any other value as a file error and
    // then ignores error_text.
    exception.m_cause = CFileException::none;
    CFile file;
    if (!file.Open(name, CFile::modeRead | CFile::shareDenyWrite, &exception)) {
        kind = kNotAPicture;
        return;
    }
    int ok = 0;
    try {
        file_size = file.GetLength();
        if (kind == kTarga)
            ok = ReadTargaHeader(&file);
        else if (kind == kTiff)
            ok = ReadTiffHeader(&file);
    } catch (CFileException* e) {
        // MFC throws its exceptions by pointer, so the handler has to delete them.
        e->Delete();
        ok = 0;
    }
    // Abort closes the file without throwing, unlike Close, so nothing can escape outside the try
    // block.
    file.Abort();
    if (ok && (width < kMinSize || width > kMaxSize || height < kMinSize || height > kMaxSize ||
               raster.Width() > kMaxSize || raster.Height() > kMaxSize)) {
        load_string(error_text, 2456);
        ok = 0;
    }
    // A kind this code does not measure also arrives here with ok at 0. error_text survives the
    // switch to the library, and ReadGlyph shows it only if no glyph results.
    if (!ok) {
        kind = kImageLibrary;
        ClearSize();
    }
}

int PICTURE_FILE::ReadTargaHeader(CFile* file) {
    uint8_t h[18];
    file->SeekToBegin();
    if (ReadUpTo(file, h, 18) != 18)
        return 0;
    // Targa files of other depths leave here without an error text, so Probe passes them to the
    // imaging library.
    if (h[16] != 32)
        return 0;
    if (h[2] != 2 && h[2] != 10) {
        format_string_id(error_text, 2450, static_cast<int>(h[2]));
        return 0;
    }
    width = static_cast<int>(PictureLe16(h + 12));
    height = static_cast<int>(PictureLe16(h + 14));
    has_alpha = 1;
    return 1;
}

int PICTURE_FILE::ReadTiffHeader(CFile* file) {
    TIFF_INFO info;
    if (!ParseTiffDirectory(info, file, error_text))
        return 0;
    // Sizes beyond an int are refused by the size check that follows.
    width = static_cast<int>(std::min<uint32_t>(info.width, INT32_MAX));
    height = static_cast<int>(std::min<uint32_t>(info.height, INT32_MAX));
    has_alpha = info.samples_per_pixel == 4;
    return 1;
}

// The first 18 bytes cover the 14-byte file header and the 4-byte size of the header that follows.
// That size decides how much more is read from the current position: 36 bytes complete a 40-byte
// header, 8 complete a 12-byte one, whose width and height are only 16 bits wide.
int PICTURE_FILE::ReadBmpHeader(CFile* file) {
    uint8_t h[14 + 40];
    file->SeekToBegin();
    if (ReadUpTo(file, h, 18) != 18)
        return 0;
    const uint32_t size = PictureLe32(h + 14);
    if (size == 40) {
        if (ReadUpTo(file, h + 18, 36) != 36)
            return 0;
        const auto w = static_cast<int32_t>(PictureLe32(h + 18)), ht = static_cast<int32_t>(PictureLe32(h + 22));
        if (ht < 0 || PictureLe32(h + 30) != 0)
            return 0;
        width = w;
        height = ht;
    } else if (size == 12) {
        if (ReadUpTo(file, h + 18, 8) != 8)
            return 0;
        width = static_cast<int>(PictureLe16(h + 18));
        height = static_cast<int>(PictureLe16(h + 20));
    } else {
        return 0;
    }
    has_alpha = 0;
    return 1;
}

int PICTURE_FILE::ReadThroughImageGear(const CString& file, FBUF* fbuf, const RASTER& target) {
    IMAGEGEAR_PICTURE picture;
    if (!picture.Load(file, target.Width(), target.Height())) {
        error_text = picture.GetErrorText();
        return 0;
    }
    if (!Bitmap2Fbuf(fbuf, picture.GetBitmap(), picture.GetBitmapSize())) {
        load_string(error_text, 2202);
        return 0;
    }
    return 1;
}

// The tighter of the two directions wins, so the whole picture fits and keeps its proportions. For
// H = 480 and an aspect of 4/3 the limit is 640 by 480; a 1600 by 600 picture gets min(0.8, 0.4) =
// 0.4 and becomes 640 by 240. Small pictures get a factor above 1, so callers should ask
// IsTooLarge first.
double PICTURE_FILE::GetFitScale() const {
    const RASTER& r = RASTER::Current();
    const double H = r.Height(), A = r.aspect;
    if (width <= 0 || height <= 0)
        return 1.0;
    return std::min(H / height, A * H / width);
}

// The 30 percent margin leaves slightly oversized pictures alone: at 640 by 480 the limits are 832
// and 624, so 800 by 600 stays as it is. An empty raster sets no limit.
BOOL PICTURE_FILE::IsTooLarge() const {
    const RASTER& r = RASTER::Current();
    const double H = r.Height(), A = r.aspect;
    if (r.IsEmpty())
        return FALSE;
    return width > 1.3 * A * H || height > 1.3 * H;
}

int PICTURE_FILE::GetFittedWidth() const { return static_cast<int>(GetFitScale() * width + 0.5); }
int PICTURE_FILE::GetFittedHeight() const { return static_cast<int>(GetFitScale() * height + 0.5); }

// Kind and size must come from an earlier Probe. A library picture is loaded at the target's size,
// whereas Targa and TIFF are decoded at their own size and shrunk afterwards if needed.
FBUF* PICTURE_FILE::Decode(const RASTER& target) {
    KPTR<FBUF> fbuf;
    if (kind == kImageLibrary) {
        fbuf = new FBUF();
        if (!ReadThroughImageGear(name, fbuf, target))
            return nullptr;
    } else if (kind == kTarga || kind == kTiff) {
        CFile file;
        if (!file.Open(name, CFile::modeRead | CFile::shareDenyWrite, &exception))
            return nullptr;
        fbuf = new FBUF(width, height);
        if (!fbuf->HasPixels())
            return nullptr;
        // What the file does not set (alpha of planar and 24-bit pictures) starts clear.
        fbuf->Fill(0);
        CWaitCursor wait;
        int ok = 0;
        try {
            ok = kind == kTarga ? ReadTargaPixels(&file, fbuf) : ReadTiffPixels(&file, fbuf);
        } catch (CFileException* e) {
            // The fields are copied into the member because the caught object is deleted next, and
            // ReportError needs them later.
            exception.m_cause = e->m_cause;
            exception.m_strFileName = e->m_strFileName;
            exception.m_lOsError = e->m_lOsError;
            e->Delete();
            ok = 0;
        }
        file.Abort();
        if (!ok)
            return nullptr;
    } else {
        return nullptr;
    }
    if (!fbuf->HasPixels())
        return nullptr;
    // Alpha that is present is premultiplied; a picture whose alpha is all clear while it has
    // colours gets opaque alpha instead, as does a picture without alpha.
    if (has_alpha && (!fbuf->IsFullyTransparent() || fbuf->IsEmpty()))
        fbuf->PremultiplyAll();
    else
        fbuf->FillAlpha(255);
    // Alpha is settled before scaling, so the smaller copy needs no further alpha step. Library
    // pictures never enter here, since their width and height are 0.
    if (IsTooLarge()) {
        const double s = GetFitScale();
        KPTR<FBUF> small = new FBUF(GetFittedWidth(), GetFittedHeight());
        if (!small->HasPixels())
            return nullptr;
        D4MATRIX m;
        m.m00 = m.m11 = s;
        TRANSFORMER(fbuf, small, &m, 1, 0, nullptr, nullptr, 1);
        fbuf = small;
        width = fbuf->Width();
        height = fbuf->Height();
    }
    FBUF* result = fbuf.Get();
    // The buffer is put on the reference list while fbuf still holds it, because fbuf gives up its
    // hold when the function returns.
    KOBJ::AddToReferenceList(result);
    return result;
}

FBUF* PICTURE_FILE::ReadPixels(const RASTER& target) {
    FBUF* fbuf = Decode(target);
    if (!fbuf || !fbuf->HasPixels())
        return nullptr;
    if (raster.Equals(target))
        return fbuf;
    // The user is asked only when the preference is on and the target is the current output
    // raster; for other targets ask is 0.
    const int ask = GetPreference()->m_promptIfConverting && target.Equals(RASTER::Current());
    return fbuf->ConvertRaster(target, raster, name, ask);
}

// A recorded file error takes precedence and goes to the document's own report; error_text is used
// only when there is none.
void PICTURE_FILE::ReportError(CDocument* document, int saving) {
    if (exception.m_cause != CFileException::none) {
        if (!document)
            document = FindCurrentKgenDoc();
        if (document)
            document->ReportSaveLoadException(name, &exception, saving, saving ? 61698 : 61697);
        return;
    }
    CString verb, text;
    load_string(verb, saving ? 2197 : 2201);
    format_string_id(text, 2196, static_cast<const char*>(verb), static_cast<const char*>(name));
    if (!error_text.IsEmpty()) {
        text += ": ";
        text += error_text;
        text += ".";
    }
    // The text goes in as an argument, not as the format, so a percent sign in a file name is
    // printed as it stands.
    k_message("%s", static_cast<const char*>(text));
    if (!document)
        document = FindCurrentKgenDoc();
    if (document)
        document->SetModifiedFlag(TRUE);
}

GLYPH* PICTURE_FILE::ReadGlyph(const RASTER& target) {
    CStringList& reading = PicturesBeingRead();
    // Finding the name here means an outer call is still reading this picture. The list is emptied
    // before the message and the throw; the outer calls cope with that because Leave looks its
    // name up before removing it.
    if (reading.Find(name)) {
        reading.RemoveAll();
        CString text;
        format_string_id(text, 2457, static_cast<const char*>(name));
        AfxMessageBox(text, MB_OK);
        throw new GLYPH_EXCEPTION(text);
    }
    reading.AddHead(name);
    // The name leaves the list however the read ends, so that a failed read does not refuse the
    // same picture later.
    struct Leave {
        // Both members are references, so name must stay unchanged until the read ends, or the
        // wrong entry would be sought.
        CStringList& list;
        const CString& name;
        ~Leave() {
            if (POSITION at = list.Find(name))
                list.RemoveAt(at);
        }
    };
    KPTR<GLYPH> glyph;
    {
        // The inner block ends the guard before any error box opens below, so the name is already
        // off the list while that box handles messages. glyph is declared outside the block to
        // outlive it.
        Leave leave{reading, name};
        KPTR<FBUF> fbuf = ReadPixels(target);
        if (fbuf) {
            auto* pixels = new PIXARR(fbuf, &target, &fbuf->Bounds());
            glyph = new GLYPH;
            glyph->AddLastChild(pixels);
            glyph->m_complete = 1;
            // The byte count is 64-bit but m_size is not, so larger values are held at INT32_MAX
            // instead of turning negative.
            glyph->m_size = static_cast<int32_t>(std::min<int64_t>(pixels->DataBytes(), INT32_MAX));
        }
    }
    if (!glyph) {
        if (!error_text.IsEmpty())
            AfxMessageBox(error_text, MB_OK);
        // With an empty error_text the null comes back without a message, as when the file could
        // not be opened; the cause is then in exception for ReportError.
        return nullptr;
    }
    GLYPH* result = glyph.Get();
    KOBJ::AddToReferenceList(result);
    return result;
}
