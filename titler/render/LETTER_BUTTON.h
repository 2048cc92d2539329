// LETTER_BUTTON: an owner-drawn button showing one or two sample letters in a font and look,
// rendered by the title renderer exactly as a title shows them. The button builds a private title
// holding one text field with the letters, renders it in idle slices into a picture of its own
// size, shows the letters' outlines while the render runs, and repaints by a small policy so that
// slow renders do not flicker.
#pragma once
#include <memory>

#include "app/OWNERDRAW_BUTTON.h"
#include "imaging/D4MATRIX.h"
#include "imaging/FBUF.h"
#include "lang/KPTR.h"
#include "lang/KOBLIST.h"
#include "render/KGEN_RENDERER.h"

class DNODE;
class FONT;
class KGEN_DOC;
class LOOK;

class LETTER_BUTTON : public OWNERDRAW_BUTTON {
    DECLARE_DYNAMIC(LETTER_BUTTON)
public:
    LETTER_BUTTON();
    ~LETTER_BUTTON() override;

    // 1 when a new render was prepared, 0 otherwise. A missing font or look clears the sample.
    int SetLetter(int first, int second, FONT* font, LOOK* look, uint32_t background, double scale);
    // Non-zero while a render is pending or running.
    int NeedsRender() const { return m_setupPending || m_renderer.Get() != nullptr; }
    // One slice of the render; non-zero while more slices are needed.
    int RenderSlice(int budget);
    // Called after each sample document is built.
    virtual void OnSampleBuilt() {}

    void BeginPaint(LPDRAWITEMSTRUCT item) override;
    void EndPaint() override;

    // ---- state (the presets and look windows and tests read it) ----
    FBUF* GetPicture() const { return m_picture; }
    KGEN_DOC* GetSampleDoc() const { return m_sample.get(); }
    KGEN_RENDERER* GetRenderer() const { return m_renderer; }
    DWORD GetRepaintDeadline() const { return m_deadline; }
    int IsOutlineShown() const { return m_outlineShown; }
    // The number of renders started (a new render per change, none for an unchanged sample).
    int GetRenderCount() const { return m_renderCount; }

    int m_first = 0;
    int m_second = 0;
    KPTR<FONT> m_font;
    KPTR<LOOK> m_look;
    KPTR<DNODE> m_shape;
    uint32_t m_background = 0;
    double m_scale = 1.0;

private:
    void BuildSample();
    void StartRender();
    void FinishRender();
    void Repaint();
    // Units to picture pixels: y up, the origin at the centre, a sixth of the canvas half the
    // picture's shorter side.
    D4MATRIX SampleMatrix() const;

    int m_setupPending = 0;
    std::unique_ptr<KGEN_DOC> m_sample;
    KPTR<KGEN_RENDERER> m_renderer;
    KPTR<FBUF> m_picture;
    RECT m_renderRect = {0, 0, 0, 0};
    HBITMAP m_offscreen = nullptr;
    HGDIOBJ m_offscreenOld = nullptr;
    DWORD m_deadline = 1;
    int m_outlineShown = 0;
    int m_renderCount = 0;
};
