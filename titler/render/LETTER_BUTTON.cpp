#include "render/LETTER_BUTTON.h"

#include "app/LAYOUT_LIST.h"
#include "app/PREFERENCE.h"
#include "app/TarsoGdi.h"
#include "imaging/FBOX.h"
#include "imaging/TRANSFORMER.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "render/LOOK.h"
#include "render/RASTER.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"
#include "scene/ROOT.h"

IMPLEMENT_DYNAMIC(LETTER_BUTTON, OWNERDRAW_BUTTON)

namespace {

// Whether the given object is newer than the button's copy (by change stamp) and not equal to it.
// A newer but equal one only gives the copy a fresh stamp.
BOOL NewerAndDifferent(KOBJ* given, KOBJ* copy) {
    if (static_cast<int32_t>(given->GetSerial() - copy->GetSerial()) <= 0)
        return FALSE;
    if (copy->IsEqual(given)) {
        KOBJ::AssignId(copy);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

LETTER_BUTTON::LETTER_BUTTON() = default;

LETTER_BUTTON::~LETTER_BUTTON() {
    m_renderer = nullptr;
    m_sample.reset();
}

int LETTER_BUTTON::SetLetter(int first, int second, FONT* font, LOOK* look, uint32_t background, double scale) {
    if (!font || !look) {
        m_font = nullptr;
        m_look = nullptr;
        m_shape = nullptr;
        m_sample.reset();
        m_renderer = nullptr;
        return 0;
    }
    BOOL changed = (m_picture && (m_picture->Width() != m_pictureSize.cx || m_picture->Height() != m_pictureSize.cy)) ||
                   first != m_first || second != m_second || !m_font || !m_look || background != m_background ||
                   scale != m_scale;
    if (!changed) {
        font->RefreshTypeface();
        // Both are asked, so that an equal newer one of each gets its fresh stamp.
        const BOOL fontChanged = NewerAndDifferent(font, m_font);
        const BOOL lookChanged = NewerAndDifferent(look, m_look);
        changed = fontChanged || lookChanged;
    }
    if (!changed)
        return 0;
    m_shape = nullptr;
    m_first = first;
    m_second = second;
    m_font = static_cast<FONT*>(font->Dup());
    KPTR<LOOK> lookCopy(static_cast<LOOK*>(look->Dup()));
    lookCopy->AnalyzeDetails(FALSE);
    m_look = lookCopy;
    m_background = background;
    m_scale = scale;
    m_setupPending = 1;
    m_picture = nullptr;
    BuildSample();
    return 1;
}

void LETTER_BUTTON::BuildSample() {
    m_renderer = nullptr;
    m_sample = std::make_unique<KGEN_DOC>();
    m_sample->ResetContents();
    m_sample->SetRoot(nullptr);
    m_sample->m_sample = 1;
    KPTR<FBOX> box(new FBOX(-1, 1, 1, -1));
    KPTR<FIELD> field(new FIELD(box, m_look, nullptr, m_font, nullptr, nullptr, JUST_CENTER, JUST_CENTER, 4.0, 0,
                                1, "", 0, 0.0, 0, 1, 0, 0));
    m_sample->GetRoot()->AttachChild(field, 'e');
    // Each letter goes before the field's closing newline, in order.
    LETTER* end = field->GetFirstLetter(TRUE);
    for (int code : {m_first, m_second})
        if (code) {
            KPTR<LETTER> letter(new LETTER(code, m_font, m_look, 0, 0, 1));
            FIELD::InsertLetter(letter, end, 1);
        }
    m_sample->SetRedrawLevel(3);
    m_sample->UpdateNodes();
    OnSampleBuilt();
}

D4MATRIX LETTER_BUTTON::SampleMatrix() const {
    const double w = m_renderRect.right - m_renderRect.left, h = m_renderRect.bottom - m_renderRect.top;
    // A sixth of the canvas (the standard text size) spans half the picture's shorter side, the
    // same across and up so that letters keep their shape, whatever units the canvas is in.
    const double unit = 0.5 * std::min(w, h) / GetDefaultObjectSize();
    D4MATRIX m;
    m.SetScale(unit, -unit, 1);
    m.Translate(0.5 * w, 0.5 * h, 0);
    return m;
}

void LETTER_BUTTON::StartRender() {
    m_renderRect = RECT{0, 0, m_pictureSize.cx, m_pictureSize.cy};
    RASTER raster = RASTER::Current();
    if (raster.IsEmpty())
        raster.SetSize(m_pictureSize.cx, m_pictureSize.cy, double(m_pictureSize.cx) / m_pictureSize.cy);
    m_renderer = new KGEN_RENDERER(m_sample.get(), nullptr, m_renderRect, SampleMatrix(), raster, 2, 0);
    m_renderer->SetClearColor(RGBA::FromValue(GetPreference()->GetWindowColor()));
    m_picture = nullptr;
    m_renderer->Start();
    m_renderCount++;
    const DWORD now = ::GetTickCount();
    if (m_outlineShown)
        m_deadline = now;
    else if (m_deadline == 0)
        m_deadline = now + static_cast<DWORD>(GetPreference()->m_timeoutMs);
}

int LETTER_BUTTON::RenderSlice(int budget) {
    if (m_setupPending) {
        if (::IsRectEmpty(&m_itemRect) || m_pictureSize.cx <= 0 || m_pictureSize.cy <= 0 || !m_sample)
            return 0;
        m_setupPending = 0;
        StartRender();
    }
    if (!m_renderer)
        return 0;
    const int more = m_renderer->RenderSlice(budget);
    if (!more) {
        FinishRender();
        Repaint();
        return 0;
    }
    // While rendering, a repaint only when no outline is shown yet and the deadline has passed.
    if (!m_outlineShown && m_deadline != 0 && static_cast<int32_t>(::GetTickCount() - m_deadline) >= 0)
        Repaint();
    return more;
}

void LETTER_BUTTON::FinishRender() {
    FBUF* rendered = m_renderer->GetFbuf();
    if (rendered && rendered->Width() == m_renderRect.right && rendered->Height() == m_renderRect.bottom) {
        m_picture = rendered;
    } else if (rendered) {
        // A render of another size is scaled into the picture by the graphic client's proportion.
        m_picture = new FBUF(m_pictureSize.cx, m_pictureSize.cy);
        LAYOUT_LIST* layouts = GetLayoutList();
        // A view that renders at another size than it shows (the output raster) is the reference.
        RECT reference = layouts->m_graphicClientRect;
        if (KGEN_VIEW* view = GetKgenView(GetCurrentKgenDoc())) {
            const RECT render = view->GetRenderRect(), client = view->GetClientRect();
            if (!EqualRect(&render, &client))
                reference = render;
        }
        double sx = m_scale, sy = m_scale;
        if (reference.right > reference.left && reference.bottom > reference.top) {
            sx *= double(layouts->m_graphicClientRect.Width()) / (reference.right - reference.left);
            sy *= double(layouts->m_graphicClientRect.Height()) / (reference.bottom - reference.top);
        }
        D4MATRIX m;
        m.SetScale(sx, sy, 1);
        TRANSFORMER(rendered, m_picture, &m, 1, 4);
    }
    m_sample.reset();
    m_renderer = nullptr;
}

void LETTER_BUTTON::Repaint() {
    if (GetSafeHwnd()) {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

void LETTER_BUTTON::BeginPaint(LPDRAWITEMSTRUCT item) {
    OWNERDRAW_BUTTON::BeginPaint(item);
    const int w = std::max<int>(1, m_pictureSize.cx), h = std::max<int>(1, m_pictureSize.cy);
    m_offscreen = ::CreateCompatibleBitmap(m_targetDC, w, h);
    m_offscreenOld = ::SelectObject(m_pictureDC, m_offscreen);
    const RECT all = {0, 0, w, h};
    if (m_picture) {
        m_picture->SetDIBitsToDevice(m_pictureDC, &all);
        m_deadline = 0;
        m_outlineShown = 0;
    } else if (m_sample) {
        ::SetMapMode(m_pictureDC, MM_ISOTROPIC);
        ::SetWindowExtEx(m_pictureDC, 1, 1, nullptr);
        ::SetViewportExtEx(m_pictureDC, 1, 1, nullptr);
        ::SetViewportOrgEx(m_pictureDC, 0, 0, nullptr);
        ::SetTextAlign(m_pictureDC, TA_BASELINE);
        ::SetBkMode(m_pictureDC, TRANSPARENT);
        TarsoSetGraphicsMode(m_pictureDC, GM_ADVANCED);
        // The outlines over the window colour, where the render will put the letters.
        const uint32_t colour = GetPreference()->GetWindowColor();
        HBRUSH ground = ::CreateSolidBrush(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
        ::FillRect(m_pictureDC, &all, ground);
        ::DeleteObject(ground);
        m_renderRect = RECT{0, 0, w, h};
        m_sample->DrawWireFrame(CDC::FromHandle(m_pictureDC), all, SampleMatrix(), FALSE);
        m_outlineShown = 1;
    } else {
        ::FillRect(m_pictureDC, &all, ::GetSysColorBrush(COLOR_BTNFACE));
    }
}

void LETTER_BUTTON::EndPaint() {
    if (m_pictureDC && m_offscreenOld)
        ::SelectObject(m_pictureDC, m_offscreenOld);
    m_offscreenOld = nullptr;
    OWNERDRAW_BUTTON::EndPaint();
    if (m_offscreen) {
        ::DeleteObject(m_offscreen);
        m_offscreen = nullptr;
    }
}
