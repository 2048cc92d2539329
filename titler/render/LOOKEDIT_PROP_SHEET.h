// LOOKEDIT_PROP_SHEET: the look editor, a modal sheet that edits the face, edge and drop shadow of
// the style's look, each a solid colour or a four-corner ramp. It edits simple looks only (at
// most one face, edge and shadow, no frame); a page that cannot edit its detail is disabled.
#pragma once
#include <afxwin.h>
#include <afxcoll.h>
#include <afxdlgs.h>

#include <cstdint>

#include "app/COLOR_CONTROLS.h"
#include "lang/KPTR.h"
#include "render/KCOLOR.h"
#include "render/LOOK.h"
#include "render/LETTER_BUTTON.h"
#include "render/RAMP.h"

class DETAIL;
class FONT;
class LOOKEDIT_PROP_SHEET;

// The control ids of a page (0 for a control the page does not have).
struct LOOKEDIT_PAGE_IDS {
    UINT solid, ramp, colour, corners[4];
    UINT blurSlider, blurEdit, sizeSlider, sizeEdit, directionFirst, hide, cannotEdit;
    const UINT* hidden;  // the controls hidden when the page cannot edit, ended by 0
    int sizeMax, sizeTick;
};

// One page's settings of its detail.
class LOOKEDIT_PAGE : public CPropertyPage {
public:
    LOOKEDIT_PAGE(UINT templateId, uint32_t kind, const LOOKEDIT_PAGE_IDS& ids);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    // The colour buttons follow the mode: the solid one in solid mode, the corners in ramp mode.
    void EnableColourButtons();
    // The colour dialog for a button (0 solid, 1-4 the corners); Cancel changes nothing.
    void PickColour(int button);

    // Takes over the detail's settings (none: the size or distance 0).
    void SetFromDetail(const DETAIL* detail);
    // A new detail of the page's settings (ramp or solid colour).
    KPTR<DETAIL> BuildDetail() const;
    // Whether the page shows its detail: a face always, an edge with a size, a shadow with a distance.
    BOOL IsOn() const;
    // The typed values held to their ranges.
    void CapValues();
    // The shader the page paints with.
    KPTR<SHADER> BuildShader() const;

    // 45-degree button index of a direction: truncated, rounded up from 22 degrees, taken into 0-7.
    static int DirectionIndex(double direction);

    uint32_t m_kind;
    BOOL m_enabled = FALSE;
    // The text that says why the page cannot edit (a string id; 0: the page's own text).
    UINT m_reason = 0;
    int m_state = 0;  // 0 new, 1 set from the look, 2 dialog initialised
    int m_mode = 0;   // 0 solid colour, 1 ramp
    KPTR<KCOLOR> m_colour;
    KPTR<KCOLOR> m_corners[4];
    KPTR<RAMP> m_ramp;
    int m_blur = 0;
    int m_size = 0;       // edge size, shadow distance
    int m_direction = 0;  // shadow: button index
    double m_priority = 0;
    int m_import = 0;
    int m_export = 1;
    int m_hide = 0;
    int m_shape = 1;
    int m_type = 2;
    const LOOKEDIT_PAGE_IDS& m_ids;
    COLOR_BUTTON m_buttons[5];

protected:
    DECLARE_MESSAGE_MAP()
};

class LOOKEDIT_FACE_PAGE : public LOOKEDIT_PAGE {
public:
    LOOKEDIT_FACE_PAGE();
};
class LOOKEDIT_EDGE_PAGE : public LOOKEDIT_PAGE {
public:
    LOOKEDIT_EDGE_PAGE();
};
class LOOKEDIT_SHADOW_PAGE : public LOOKEDIT_PAGE {
public:
    LOOKEDIT_SHADOW_PAGE();
};

class LOOKEDIT_PROP_SHEET : public CPropertySheet {
public:
    LOOKEDIT_PROP_SHEET(UINT captionId, FONT* font, LOOK* look, UINT startPage, CWnd* parent);
    ~LOOKEDIT_PROP_SHEET() override;

    // The look rebuilt from every page that is enabled and set up: a page that is on replaces its
    // detail, one that is off leaves it hidden with its settings.
    void ApplyPages();
    // ApplyPages, then the sample shows the look.
    void Refresh();
    // The sample letter in the font and look, scaled down on smaller screens.
    void UpdateSample();
    // The scale of the sample for a screen width.
    static double SampleScale(int screenWidth);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM);
    LOOK* GetLook() const { return m_look; }
    FONT* GetFont() const { return m_font; }

    LOOKEDIT_FACE_PAGE m_facePage;
    LOOKEDIT_EDGE_PAGE m_edgePage;
    LOOKEDIT_SHADOW_PAGE m_shadowPage;
    int m_faceIndex = -1;
    int m_edgeIndex = -1;
    int m_shadowIndex = -1;

    LETTER_BUTTON m_sample;
    CStatic m_sampleFrame;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void ApplyPage(LOOKEDIT_PAGE& page, int index);
    KPTR<LOOK> m_look;
    KPTR<FONT> m_font;
};

// The sheet while it exists, for its pages.
LOOKEDIT_PROP_SHEET* GetLookEditSheet();
