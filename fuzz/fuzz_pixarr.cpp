// Stored pixel arrays over any bytes: loaded as a style file hands them over, then decoded by
// every blit and compose operation at an offset and rectangle taken from the input, copied,
// clamped and stored again. Integer paths from the input go through the scan converter, the
// shell operations and the filter into a coverage array. No crash, no read outside a row: a bad
// record is an exception.
#include <afxapp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/TARSO_APP.h"
#include "app/TARSO_DOC.h"
#include "imaging/ABUF.h"
#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "imaging/DETAIL_SHELLS.h"
#include "imaging/FBUF.h"
#include "imaging/GLYPH_RASTER.h"
#include "imaging/PIXARR.h"
#include "imaging/POLYDATA.h"
#include "imaging/RESAMPLE_FILTER.h"
#include "imaging/SCAN_CONVERT.h"
#include "imaging/XSHELL.h"
#include "lang/ARCHIVE.h"
#include "lang/KOBJ.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"
#include "render/RASTER.h"

namespace {

int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

void Setup() {
    AfxSetMessageBoxHandler(Quiet);
    set_debug_sink([](const char*) {});
    TarsoRegisterKClasses();
    RASTER::Current().SetSize(720, 486, 4.0 / 3.0);
}

void UseArray(PIXARR& p, uint8_t pick) {
    KPTR<FBUF> f = new FBUF(40, 24);
    f->Fill(0x80402010u);
    KPTR<ABUF> a = new ABUF(40, 24);
    a->Fill(100);
    KPTR<ABUF> mask = new ABUF(40, 24);
    mask->Fill(pick);
    const RECT rect{pick % 7 - 3, pick % 5 - 2, 30 + pick % 13, 20 + pick % 9};
    const POINT at{pick % 11 - 2, pick % 3};
    SetShapedVideo(pick & 1);
    p.BlitToFbuf(f, &rect, &at);
    p.ComposeToFbuf(f, pick, (pick & 2) ? mask.Get() : nullptr, &rect, &at);
    p.MonoComposeFbuf(f, 0xC0804020u ^ pick, &rect, &at);
    p.MonoRemoveFbuf(f, &rect, &at);
    p.MonoAddAbuf(a, pick, pick & 4, &rect, &at);
    p.MonoSubtractAbuf(a, pick, &rect, &at);
    p.SubtractAlphaAbuf(a, pick, &rect, &at);
    if (p.Width() <= 512 && p.Height() <= 512) {
        if (!p.colour) {
            KPTR<ABUF> expanded = new ABUF(p);
        } else {
            KPTR<FBUF> whole = new FBUF(p);
        }
    }
    KPTR<PIXARR> copy = PIXARR::Clone(&p);
    copy->ClampToAlpha();
    CMemFile out;
    CArchive ar(&out, CArchive::store);
    copy->Serialize(ar);
    ar.Close();
}

void LoadArray(std::vector<BYTE>& bytes, uint8_t pick) {
    TARSO_DOC document;
    document.m_build = 1;
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    ARCHIVE ar(&document, &file, CArchive::load, 512);
    KPTR<PIXARR> p = new PIXARR;
    p->Serialize(ar);
    UseArray(*p, pick);
}

// The bytes as points of a path: a type byte and two 16-bit coordinates each.
void ScanPath(const std::vector<BYTE>& bytes, uint8_t pick) {
    KPTR<POLYDATA> path = new POLYDATA;
    static const int kTypes[4] = {PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_LINETO | PT_CLOSEFIGURE};
    for (size_t i = 0; i + 5 <= bytes.size() && path->count < 400; i += 5) {
        const int16_t x = static_cast<int16_t>(bytes[i + 1] | bytes[i + 2] << 8);
        const int16_t y = static_cast<int16_t>(bytes[i + 3] | bytes[i + 4] << 8);
        path->AppendPoint(kTypes[bytes[i] % 4], x, y);
    }
    D4MATRIX m;
    const double s = 0.002 + (pick % 16) * 0.004;
    m.SetScale(s, s, 1);
    D2POINT pin{static_cast<double>(pick), -static_cast<double>(pick)};
    KPTR<XSHELL> shell = build_xshell(*path, pin, 4, m);
    apply_nonzero_winding(*shell);
    check_xshell_pairs(*shell);
    if (shell->line_count > 2000 || shell->box.right > 2000)
        return;
    shell->underline_based = (pick >> 3) & 1;
    KPTR<XSHELL> edge = BuildEdgeShell(*shell, 1 + pick % 4, pick % 3, 1 + (pick >> 2) % 2, 20, 1.1);
    if (edge->ring && edge->underline_based) {
        XSHELL *a = nullptr, *b = nullptr, *c = nullptr;
        SplitRing(*edge, &a, &b, &c);
    }
    KPTR<XSHELL> deep = BuildDeepShadowShell(*shell, pick * 3, pick % 4, 20, 0.9);
    KPTR<XSHELL> merged = union_xshells(edge, deep);
    COVERAGE_IMAGE image;
    PrepareCoverageImage(image, merged->box.right, merged->line_count, merged->pin.x, merged->pin.y, 1.0);
    FILTER_PASS pass;
    while (!FilterGlyph(*merged, image.rows.data(), image.row_count, image.row_length, image.phase, pick % 6, 3, 60, pass)) {
    }
    KPTR<PIXARR> out = new PIXARR(FALSE, image.row_length, image.row_count, RASTER::Current());
    EncodeCoverageRows(out, image.row_count, image.row_length, image.rows.data(), 1);
    UseArray(*out, pick);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        Setup();
        return true;
    }();
    (void)ready;
    if (size < 2)
        return 0;
    const uint8_t mode = data[0], pick = data[1];
    std::vector<BYTE> copy(data + 2, data + size);
    try {
        if (mode & 1)
            ScanPath(copy, pick);
        else
            LoadArray(copy, pick);
    } catch (CException* e) {
        e->Delete();
    }
    // What a command would leave floating is released at its end.
    clear_reference_list();
    return 0;
}
