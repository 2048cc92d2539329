/*
 * Renders sample pictures of typefaces and looks and keeps them in one image list for each kind.
 * Build fills names, marks and images in step, so one index serves all three, with placeholders
 * after the first count pictures. RenderNextIdle then replaces one placeholder a call until none
 * is left. A list picture takes this path: PrepareSample sets up the font and letters, SetSample
 * swaps in the item, RenderSample draws it and StorePicture copies it into the list. Both kinds
 * share the sample members, so m_preparedKind tells when they must be prepared again.
 */
#include "app/THUMBNAIL_CACHE.h"

#include <algorithm>

#include "app/PRESETS_DOC.h"
#include "app/TarsoSysvars.h"
#include "imaging/D4MATRIX.h"
#include "imaging/FBOX.h"
#include "imaging/FBUF.h"
#include "imaging/RGBA.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_RENDERER.h"
#include "render/LOOK.h"
#include "render/LOOK_LIBRARY.h"
#include "render/RASTER.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/FONT_NAME_LIST.h"
#include "scene/LETTER.h"
#include "scene/ROOT.h"
#include "scene/SCRIPT_MAPPER.h"
#include "scene/TYPEFACE.h"

namespace {

constexpr char kBlackFace[] = "look(face(rgb 0. 0. 0.))";
// The sample letters' em in picture pixels, whatever units the canvas has.
constexpr double kSampleEm = 30.0;

RGBA FromColorRef(COLORREF c) { return RGBA{GetRValue(c), GetGValue(c), GetBValue(c), 255}; }

// A screen-compatible bitmap of the picture; the image list takes it.
HBITMAP PictureBitmap(FBUF* picture, COLORREF background) {
    // A new memory DC holds a monochrome bitmap, so the picture's bitmap is made compatible with
    // the screen DC; made from the memory DC it would lose its colours.
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, THUMBNAIL_CACHE::WIDTH, THUMBNAIL_CACHE::HEIGHT);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    const RECT all = {0, 0, THUMBNAIL_CACHE::WIDTH, THUMBNAIL_CACHE::HEIGHT};
    if (picture) {
        picture->SetDIBitsToDevice(dc, &all);
    } else {
        HBRUSH brush = ::CreateSolidBrush(background);
        ::FillRect(dc, &all, brush);
        ::DeleteObject(brush);
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    // The caller owns the bitmap and must delete it. The old bitmap has been selected back,
    // because an image list cannot take one that is still selected into a DC.
    return bitmap;
}

HBITMAP PlaceholderBitmap(COLORREF background) {
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(THUMBNAIL_CACHE::IDB_PLACEHOLDER), RT_BITMAP);
    if (HBITMAP loaded = ::LoadBitmapA(module, MAKEINTRESOURCE(THUMBNAIL_CACHE::IDB_PLACEHOLDER)))
        return loaded;
    return PictureBitmap(nullptr, background);
}

}  // namespace

THUMBNAIL_CACHE::THUMBNAIL_CACHE() : m_background(::GetSysColor(COLOR_BTNHIGHLIGHT)) {}

THUMBNAIL_CACHE::~THUMBNAIL_CACHE() { FreeSample(); }

void THUMBNAIL_CACHE::ResetSampleLook() {
    KVAL* value = eval_command_text(kBlackFace);
    m_sampleLook = value ? dynamic_cast<LOOK*>(k_object(value)) : nullptr;
}

void THUMBNAIL_CACHE::BuildTypefaceThumbnails(int count) { Build(KIND_TYPEFACE, count); }
void THUMBNAIL_CACHE::BuildLookThumbnails(int count) { Build(KIND_LOOK, count); }

void THUMBNAIL_CACHE::PrepareSample(int kind) {
    m_preparedKind = kind;
    PRESETS_DOC* presets = GetPresetsDoc(0);
    FONT* preset = presets ? PRESETS_DOC::GetPresetFont(presets, 1) : nullptr;
    // The preset's font is duplicated because its typeface is changed below and in SetSample,
    // which must not reach the preset itself.
    m_sampleFont = preset ? static_cast<FONT*>(preset->Dup())
                          : tarso_make_default<FONT>(PRESETS_DOC::GetDefaultFontText(1));
    if (kind == KIND_LOOK && m_sampleFont) {
        // Looks are shown in a typeface the user most likely has.
        FONT_NAME_LIST& faces = GetFontNameList();
        const char* face = faces.Find("Arial") ? "Arial" : faces.Find("MS Sans Serif") ? "MS Sans Serif" : nullptr;
        if (face)
            m_sampleFont->m_typeface = face;
        else if (!faces.m_names.empty())
            m_sampleFont->m_typeface = faces.m_names.front();
    }
    if (kind == KIND_TYPEFACE)
        ResetSampleLook();
    // Set again each time, since an earlier preparation may have left other letters here and a
    // font without a keyboard layout does not replace them.
    m_sampleCodes[0] = 'A';
    m_sampleCodes[1] = 'a';
    if (m_sampleFont) {
        m_sampleFont->RefreshTypeface();
        TYPEFACE* face = m_sampleFont->GetFace();
        if (SCRIPT_MAPPER* keys = m_sampleFont->GetKeyboardLayout())
            keys->GetSampleChars(&m_sampleCodes[0], &m_sampleCodes[1], face ? face->m_charset : 0);
    }
}

void THUMBNAIL_CACHE::Build(int kind, int count) {
    List& list = m_lists[kind];
    FONT_NAME_LIST& faces = GetFontNameList();
    if (!faces.m_filled)
        faces.Fill(1, 0);
    PrepareSample(kind);
    list.names.clear();
    if (kind == KIND_TYPEFACE) {
        faces.Sort();
        // Copied after sorting, so the indexes of this list hold even if the shared face list
        // changes later. Looks keep the library's order instead, because SetSample passes the same
        // index to GetLook.
        list.names = faces.m_names;
    } else {
        LOOK_LIBRARY* library = GetLookLibrary();
        for (int i = 0; i < library->GetCount(); i++)
            list.names.push_back(library->GetName(i));
    }
    const int total = static_cast<int>(list.names.size());
    list.images.DeleteImageList();
    list.images.Create(WIDTH, HEIGHT, ILC_COLOR24, total, 1);
    list.rendered.assign(total, 0);
    // With 5 names a count of 2 renders items 0 and 1, adds three placeholders and leaves next at
    // 2. A count of 9 becomes 5, so the list is done at once and the sample is freed; an empty
    // list ends the same way.
    count = std::clamp(count, 0, total);
    for (int i = 0; i < count; i++) {
        SetSample(kind, i);
        StorePicture(kind, i, RenderSample(kind), FALSE);
        AfterTypefaceSample(kind);
    }
    // The image list copies the pixels, so one bitmap serves all the remaining items and is
    // deleted after the loop.
    HBITMAP placeholder = PlaceholderBitmap(m_background);
    for (int i = count; i < total; i++) {
        CBitmap* picture = CBitmap::FromHandle(placeholder);
        list.images.Add(picture, static_cast<CBitmap*>(nullptr));
    }
    ::DeleteObject(placeholder);
    list.ready = TRUE;
    list.done = FALSE;
    list.next = count < total ? count : 0;
    if (count >= total) {
        list.done = TRUE;
        FreeSample();
    }
}

void THUMBNAIL_CACHE::SetSample(int kind, int index) {
    const CString& name = m_lists[kind].names[static_cast<size_t>(index)];
    if (kind == KIND_TYPEFACE) {
        // The new name goes into a duplicate, so letters that still hold the previous sample font
        // keep their typeface.
        KPTR<FONT> font(static_cast<FONT*>(m_sampleFont->Dup()));
        font->m_typeface = name;
        font->RefreshTypeface();
        TYPEFACE* face = font->GetFace();
        // Read by AfterTypefaceSample once the picture is drawn: the glyphs of a face loaded from
        // a file are not released there.
        m_releaseFont = face && !face->m_fromFile;
        m_sampleFont = font;
    } else {
        m_sampleLook = GetLookLibrary()->GetLook(index);
        m_releaseFont = FALSE;
    }
}

FBUF* THUMBNAIL_CACHE::RenderSample(int kind) {
    // Without a font or a look there is no picture, and PictureBitmap paints plain background
    // instead.
    if (!m_sampleFont || !m_sampleLook)
        return nullptr;
    if (!m_sampleDoc) {
        m_sampleDoc = std::make_unique<KGEN_DOC>();
        m_sampleDoc->m_sample = 1;
    }
    m_sampleDoc->ResetContents();
    m_sampleDoc->SetRoot(nullptr);
    // A frame needs room round the letters.
    const BOOL framed = kind == KIND_LOOK && (m_sampleLook->GetFlags() & LOOK_HAS_FRAME);
    // The picture's geometry is in pixels; the sample font's units are scaled onto it.
    const double k = m_sampleFont->m_size > 0 ? kSampleEm / m_sampleFont->m_size : 1.0;
    // Dividing by k cancels the scale of the renderer's matrix. A font of size 60 gives k = 0.5,
    // so the unframed box reaches from -48 to 48 units across, which is 48 of the 64 pixels. The
    // framed box takes only 28, leaving 18 on either side.
    KPTR<FBOX> box(framed ? new FBOX(-14 / k, 10 / k, 14 / k, -10 / k) : new FBOX(-24 / k, 12 / k, 24 / k, -20 / k));
    KPTR<FIELD> field(new FIELD(box, m_sampleLook, nullptr, m_sampleFont, nullptr, nullptr, JUST_CENTER,
                                JUST_CENTER, 4.0, 0, 1, "", 0, 0.0, 0, 1, 0, 0));
    m_sampleDoc->GetRoot()->AttachChild(field, 'e');
    LETTER* end = field->GetFirstLetter(TRUE);
    LETTER* last = nullptr;
    for (unsigned code : m_sampleCodes)
        if (code) {
            KPTR<LETTER> letter(new LETTER(code, m_sampleFont, m_sampleLook, 0, 0, 1));
            FIELD::InsertLetter(letter, end, 1);
            last = letter;
        }
    if (kind == KIND_LOOK && (m_sampleLook->GetFlags() & LOOK_HAS_TEXTURE))
        m_keptLetter = last;
    m_sampleDoc->SetRedrawLevel(3);
    m_sampleDoc->UpdateNodes();
    if (!m_renderer) {
        // Scaled world units, y up, the origin in the middle of the picture.
        D4MATRIX matrix;
        // Y is negated because bitmap rows run downwards. With the origin moved to (32, 24), the
        // unframed box's top, 12 / k, lands on row 12 and its bottom, -20 / k, on row 44.
        matrix.SetScale(k, -k, 1);
        matrix.Translate(WIDTH / 2, HEIGHT / 2, 0);
        RASTER raster = RASTER::Current();
        if (raster.IsEmpty())
            raster.SetSize(WIDTH, HEIGHT, double(WIDTH) / HEIGHT);
        const RECT rect = {0, 0, WIDTH, HEIGHT};
        m_renderer = new KGEN_RENDERER(m_sampleDoc.get(), nullptr, rect, matrix, raster, 2, 0);
        m_renderer->SetClearColor(FromColorRef(m_background));
    } else {
        // The renderer is reused from item to item, so the whole picture is marked for redrawing,
        // not just the area of the new letters.
        m_renderer->AddDirtyRect(RECT{0, 0, WIDTH, HEIGHT});
    }
    m_renderer->Render(FALSE);
    m_fbuf = m_renderer->GetFbuf();
    return m_fbuf;
}

void THUMBNAIL_CACHE::StorePicture(int kind, int index, FBUF* picture, BOOL replace) {
    List& list = m_lists[kind];
    HBITMAP bitmap = PictureBitmap(picture, m_background);
    if (replace)
        list.images.Replace(index, CBitmap::FromHandle(bitmap), nullptr);
    else
        list.images.Add(CBitmap::FromHandle(bitmap), static_cast<CBitmap*>(nullptr));
    ::DeleteObject(bitmap);
    // Marked even when there was no picture to draw, otherwise RenderNextIdle would choose the
    // same item again and never finish.
    list.rendered[static_cast<size_t>(index)] = 1;
}

void THUMBNAIL_CACHE::AfterTypefaceSample(int kind) {
    if (kind != KIND_TYPEFACE)
        return;
    // A face seen once in the browser need not keep its glyphs or its record.
    if (m_releaseFont && m_sampleFont)
        GetGlyphMgr()->ReleaseFont(m_sampleFont->m_typeface);
    PurgeTypefaces();
}

// With 5 items, next at 2 and only item 4 visible, the calls choose 4, then 3. Now next is 4,
// already rendered, so the full scan finds the skipped item 2. The call after that finds nothing,
// frees the sample and returns 0, leaving index unset.
int THUMBNAIL_CACHE::RenderNextIdle(int kind, int firstVisible, int lastVisible, int* index) {
    List& list = m_lists[kind];
    if (!list.ready || list.done)
        return 0;
    const int total = static_cast<int>(list.rendered.size());
    int chosen = -1;
    for (int i = std::max(firstVisible, 0); i <= std::min(lastVisible, total - 1) && chosen < 0; i++)
        if (!list.rendered[static_cast<size_t>(i)])
            chosen = i;
    if (chosen < 0 && list.next < total && !list.rendered[static_cast<size_t>(list.next)])
        chosen = list.next;
    for (int i = 0; i < total && chosen < 0; i++)
        if (!list.rendered[static_cast<size_t>(i)])
            chosen = i;
    if (chosen < 0) {
        FreeSample();
        list.done = TRUE;
        return 0;
    }
    if (m_preparedKind != kind || !m_sampleFont || !m_sampleLook)
        PrepareSample(kind);
    SetSample(kind, chosen);
    StorePicture(kind, chosen, RenderSample(kind), TRUE);
    AfterTypefaceSample(kind);
    // The order outside the visible rows walks on by one, whatever item was chosen.
    list.next = list.next + 1 >= total ? 0 : list.next + 1;
    *index = chosen;
    return 1;
}

// Changes neither marks nor images, though a list not yet ready is first built with placeholders
// only. Names must match exactly; an unknown one gives null.
KPTR<FBUF> THUMBNAIL_CACHE::RenderAlone(int kind, const char* name) {
    List& list = m_lists[kind];
    if (!list.ready)
        Build(kind, 0);
    if (m_preparedKind != kind || !m_sampleFont || !m_sampleLook)
        PrepareSample(kind);
    auto found = std::find(list.names.begin(), list.names.end(), CString(name));
    if (found == list.names.end())
        return nullptr;
    SetSample(kind, static_cast<int>(found - list.names.begin()));
    KPTR<FBUF> picture(RenderSample(kind));
    AfterTypefaceSample(kind);
    return picture;
}

// The renderer was given a bare pointer to the private title, so it is let go before the title is
// destroyed. RenderSample makes both again when needed.
void THUMBNAIL_CACHE::FreeSample() {
    m_keptLetter = nullptr;
    m_renderer = nullptr;
    m_fbuf = nullptr;
    m_sampleDoc.reset();
}
