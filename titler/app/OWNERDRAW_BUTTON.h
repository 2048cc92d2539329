// OWNERDRAW_BUTTON: the base of the title designer's picture buttons. It takes over a push button
// of a dialog template and draws all of it itself into an off-screen bitmap: a 3-D frame, the
// picture a subclass selects, an embossed face when disabled and a dithered face when checked.
// While the mouse is pressed on it the status bar shows its prompt, and after a click the focus
// goes back to the document.
#pragma once
#include <afxwin.h>

#include "app/WINDOW_VISIBILITY.h"

class KCOLOR;

// The program's request for the colour under a point of a window (the eyedropper asks it).
#define WM_TARSO_COLOR_AT 0x240D
// The two preset commands of the context menu of a preset slot (control id 34056 + n).
#define ODB_CMD_SELECT_PRESET 34049
#define ODB_CMD_SET_PRESET 34050

class OWNERDRAW_BUTTON : public CButton, public WINDOW_VISIBILITY {
    DECLARE_DYNAMIC(OWNERDRAW_BUTTON)
public:
    // Style bits.
    enum {
        ODB_FRAMELESS = 0x01,
        ODB_CHECK_STATE = 0x04,    // GetState > 0 draws checked, 2 also disabled
        ODB_KEEP_FOCUS = 0x08,     // draws its focus; clicks leave the focus here
        ODB_CHECKED_HEAVY = 0x10,  // checked gets the heavy frame of a focused button
        ODB_NO_DITHER = 0x20,      // the checked face is not dithered
        ODB_NO_PRESSED = 0x80,     // a pressed button is drawn raised
    };

    OWNERDRAW_BUTTON();
    ~OWNERDRAW_BUTTON() override;

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    // Takes over the parent's item of that id; with a bitmap name the window is sized to that
    // bitmap plus the margins. FALSE when the item or the bitmap is missing.
    virtual BOOL Create(int id, CWnd* parent, int style, LPCTSTR bitmapName);
    virtual void SendToMainWindow(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void BeginPaint(LPDRAWITEMSTRUCT item);
    virtual void EndPaint();
    virtual void DrawFrame();
    virtual void DrawFace();
    // The check state (0 off, 1 on, 2 indeterminate); the window is redrawn when it changes.
    virtual int SetState(int state, LPARAM unused);
    virtual int GetState(WPARAM unused, LPARAM unused2);
    // The colour under a point packed with y in the low 16 bits and x in the high 16 (client
    // coordinates), or none. The asker takes its own reference. The base has none.
    virtual KCOLOR* GetColorAt(WPARAM unused, LPARAM packedPoint);

    void SetRightCommand(int id) { m_rightCommand = id; }
    void SetDoubleClickCommand(int id) { m_doubleClickCommand = id; }
    int GetStyleBits() const { return m_style; }
    int GetControlId() const { return m_controlId; }
    const RECT& GetContentRect() const { return m_contentRect; }
    // The checked buttons' dither brush lives until the program's exit lets it go.
    static void ReleaseDitherBrush();

protected:
    // Sizes the window to a picture of that size plus the margins, leaving it where it is.
    void SizeToPicture(int width, int height);
    // A one-bit mask of the picture: button-face pixels white, all others black.
    void MakeMask();
    void MakeCheckedMask();
    static HBRUSH GetDitherBrush();
    void FreeDrawing();
    static HBRUSH s_ditherBrush;

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnColorAt(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSelectPreset();
    afx_msg void OnSetPreset();
    afx_msg void OnMenuSelect(UINT item, UINT flags, HMENU menu);
    DECLARE_MESSAGE_MAP()

    int m_controlId = 0;
    int m_rightCommand = 0;
    int m_doubleClickCommand = 0;
    int m_style = 0;
    int m_checkState = 0;
    SIZE m_pictureSize = {0, 0};
    HDC m_targetDC = nullptr;
    HDC m_drawDC = nullptr;
    HBITMAP m_drawBitmap = nullptr;
    HGDIOBJ m_drawOld = nullptr;
    HDC m_pictureDC = nullptr;
    HDC m_maskDC = nullptr;
    HBITMAP m_maskBitmap = nullptr;
    HGDIOBJ m_maskOld = nullptr;
    RECT m_itemRect = {0, 0, 0, 0};
    RECT m_contentRect = {0, 0, 0, 0};
    POINT m_pressOffset = {0, 0};
    SIZE m_margins = {0, 0};
    UINT m_drawState = 0;
    // The item state of the draw request as it came.
    UINT m_itemState = 0;
};
