/*
 * Paints a metafile shape into a pattern at up to 256 sizes, largest first, each in its own grey.
 * CreateAlphaDib loads the metafile; DrawGrowingShape takes the starting size from FindCoverScale
 * and steps down to a few pixels, with ScaleBox turning each scale into a box. DrawMetafile leaves
 * the level's pen and brush in m_hPen and m_hBrush, where the callback PlayRecord picks them up,
 * so one object can run only one drawing at a time.
 */
#include "content/PatternWipe.h"

#include "model/DibSectionDC.h"
#include "shell/MessageLog.h"
#include "shell/TDialog.h"

IMPLEMENT_SERIAL(PatternWipe, Wipe, VERSIONABLE_SCHEMA | 1)

namespace {

// Whether every pixel of the pattern equals its top-left one.
bool IsUniform(DibSection& pattern) {
    // A pattern without pixels counts as uniform, so FindCoverScale takes it as covered and its
    // search still ends.
    const BYTE* first = pattern.PixelAddress(0, 0);
    if (!first)
        return true;
    const BYTE value = *first;
    for (int y = 0; y < pattern.Height(); y++) {
        const BYTE* row = pattern.PixelAddress(0, y);
        for (int x = 0; row && x < pattern.Width(); x++)
            if (row[x] != value)
                return false;
    }
    return true;
}

}  // namespace

PatternWipe::~PatternWipe() { DeleteObjects(); }

PatternWipe* PatternWipe::PatternWipeFull(int nameId, double softnessStart, double softnessEnd, const CString& path,
                                          int resourceId) {
    return new PatternWipe(nameId, softnessStart, softnessEnd, path, resourceId);
}

void PatternWipe::Serialize(CArchive& ar) {
    Wipe::Serialize(ar);
    SerializePicture(ar, m_path, m_nResourceId);
}

CString PatternWipe::GetDisplayName(Clip*) {
    CString name = NameText();
    return name.IsEmpty() ? m_path : name;
}

int PatternWipe::CreateAlphaDib(DibSection& pattern) {
    HENHMETAFILE metafile = NULL;
    if (m_nResourceId != 0) {
        LPCTSTR name = MAKEINTRESOURCE(m_nResourceId);
        HINSTANCE module = FindResourceModule(name, "emf");
        HRSRC found = module ? ::FindResource(module, name, "emf") : NULL;
        HGLOBAL loaded = found ? ::LoadResource(module, found) : NULL;
        const void* bytes = loaded ? ::LockResource(loaded) : NULL;
        if (!bytes) {
            LogMessage("Can't find emf resource\n");
            return 0;
        }
        // Makes a metafile of its own from the resource bytes, so the handle of either branch is
        // deleted the same way below.
        metafile = ::SetEnhMetaFileBits(::SizeofResource(module, found), static_cast<const BYTE*>(bytes));
    } else {
        metafile = ::GetEnhMetaFile(m_path);
    }
    if (!metafile)
        return 0;
    DrawGrowingShape(pattern, metafile);
    ::DeleteEnhMetaFile(metafile);
    return 1;
}

CRect PatternWipe::ScaleBox(const DibSection& pattern, double scale) const {
    const CRect rect(0, 0, pattern.Width(), pattern.Height());
    const int W = rect.Width();
    // f and g are how far the box reaches past each edge. For a 720 x 480 pattern, scale 2 and
    // m_nAspect 65536, f is (1440 - 720) / 2 = 360 and g is (1440 - 480) / 2 = 480. Below the
    // pattern's size they turn negative and the box shrinks inwards.
    const int f = (static_cast<int>(scale * W) + rect.left - rect.right) / 2;
    const int g = (static_cast<int>(W * scale * m_nAspect / 65536) + rect.top - rect.bottom) / 2;
    return CRect(rect.left - f, rect.top - g, rect.right + f, rect.bottom + g);
}

void PatternWipe::DrawGrowingShape(DibSection& pattern, HENHMETAFILE metafile) {
    const double smallest = 4.0 / pattern.Width();
    const double cover = FindCoverScale(pattern, metafile);
    DibSectionDC dc(pattern);
    pattern.Set(0);
    // Smaller shapes go over larger ones: each pixel keeps the level of the smallest that covers it.
    CRect last(0, 0, 0, 0);
    for (int i = m_bNeverZero ? 1 : 0; i <= 255; i++) {
        // The scale falls evenly from cover to smallest: with cover 2 and a pattern 400 wide
        // (smallest 0.01), i = 51 gives 2 - 51 * 1.99 / 255 = 1.602.
        const CRect box = ScaleBox(pattern, cover + i * (smallest - cover) / 255);
        // Neighbouring scales can round to the same box, which is then drawn once, with the lower
        // level. Level 255 is drawn regardless, so the top level is not lost to rounding.
        if (i == 255 || box != last) {
            DrawMetafile(dc, metafile, box, static_cast<COLORREF>(i * 0x010101));
            last = box;
        }
    }
    DeleteObjects();
}

double PatternWipe::FindCoverScale(DibSection& pattern, HENHMETAFILE metafile) {
    DibSectionDC dc(pattern);
    auto covers = [&](double scale) {
        pattern.Set(0);
        DrawMetafile(dc, metafile, ScaleBox(pattern, scale), 0xFFFFFF);
        return IsUniform(pattern);
    };
    // Doubling brackets the answer, then halving narrows it: a shape that first covers at 3 stops
    // the doubling with low 2 and high 4. A shape that never covers stops it at 32, so the search
    // ends in that case too.
    double low = 1.0, high = 1.0;
    do {
        low = high;
        high = 2 * high;
    } while (!covers(high) && high < 20);
    for (;;) {
        const double mid = (low + high) / 2;
        if (low / mid >= 0.99) {
            DeleteObjects();
            return mid;
        }
        if (!covers(mid))
            low = mid;
        else
            high = mid;
    }
}

void PatternWipe::DeleteObjects() {
    if (m_hPen)
        ::DeleteObject(m_hPen);
    if (m_hBrush)
        ::DeleteObject(m_hBrush);
    // Cleared because DrawMetafile, both drawing loops and the destructor all come here, often
    // with nothing left to delete.
    m_hPen = NULL;
    m_hBrush = NULL;
}

void PatternWipe::DrawMetafile(CDC& dc, HENHMETAFILE metafile, const CRect& box, COLORREF colour) {
    DeleteObjects();
    m_hPen = ::CreatePen(PS_SOLID, 0, colour);
    m_hBrush = ::CreateSolidBrush(colour);
    if (!::EnumEnhMetaFile(dc.GetSafeHdc(), metafile, PlayRecord, this, &box))
        LogMessage("EnumEnhMetaFile failed\n");
}

int CALLBACK PatternWipe::PlayRecord(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int count,
                                     LPARAM param) {
    PatternWipe* wipe = reinterpret_cast<PatternWipe*>(param);
    // Selected for one record and taken out after it, so the pen and brush are not left in the dc
    // when DeleteObjects destroys them.
    HGDIOBJ pen = ::SelectObject(hdc, wipe->m_hPen);
    HGDIOBJ brush = ::SelectObject(hdc, wipe->m_hBrush);
    // The shape's own colours and objects never reach the pattern.
    switch (record->iType) {
    case EMR_SETBKCOLOR:
    case EMR_SELECTOBJECT:
    case EMR_CREATEPEN:
    case EMR_DELETEOBJECT:
        break;
    default:
        ::PlayEnhMetaFileRecord(hdc, table, record, static_cast<UINT>(count));
        break;
    }
    ::SelectObject(hdc, pen);
    ::SelectObject(hdc, brush);
    return 1;
}
