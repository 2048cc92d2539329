// FONT_TOOLBAR: the main frame's toolbar for the current text style: a face list, a size field
// with a spin button, the font and look browsers, the look editor, and bold, italic and underline.
// It shows the style document's font and changes it through the style document's font command,
// so every change is recorded and can be undone. The frame creates, docks and destroys it; the
// commands of its buttons are the frame's.
//
// TARSO_DIALOG_BAR: the program's dialog bar, for windows created by class name.
#pragma once
#include <afxwin.h>
#include <afxext.h>

#include "app/NUM_EDIT.h"
#include "lang/KPTR.h"

class FONT;

enum {
    FONT_TOOLBAR_ID = 0xE807,
    FONT_TOOLBAR_BITMAP = 207,
    IDC_FACE_LIST = 1121,
    IDC_SIZE_SPIN = 1122,
    IDC_SIZE_FIELD = 1123,
    CMD_FACE_PLACE = 34135,
    CMD_SIZE_PLACE = 34136,
    CMD_SPIN_PLACE = 34137,
    CMD_FONT_BROWSER = 34004,
    CMD_LOOK_BROWSER = 34005,
    CMD_LOOK_EDITOR = 34013,
    CMD_BOLD = 34051,
    CMD_ITALIC = 34052,
    CMD_UNDERLINE = 34053,
};

// The face list: its current text follows the selection ("Arial" without one).
class FACE_COMBO : public CComboBox {
public:
    CString m_currentText;
    afx_msg BOOL OnSelChange();

protected:
    DECLARE_MESSAGE_MAP()
};

class FONT_TOOLBAR : public CToolBar {
public:
    FONT_TOOLBAR();
    ~FONT_TOOLBAR() override;

    // The bar, its ten buttons and its three controls; FALSE on any failure.
    BOOL Create(CWnd* frame);
    void Layout(int spinWidth);
    void FillFaceList();
    // Sets the face and size that differ from the style's font (an empty face or a size of 0
    // changes nothing), then shows the style's font.
    void ApplyFont(const char* face, double size);
    virtual void ReturnToDocument();
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    FACE_COMBO& GetFaceList() { return m_faceList; }
    NUM_EDIT& GetSizeField() { return m_sizeField; }
    CWnd& GetSpin() { return m_spin; }
    const CString& GetFace() const { return m_face; }
    double GetCurrentSize() const { return m_currentSize; }
    FONT* GetStyleFont() const { return m_styleFont; }
    // Whether an apply is running (the controls' own notifications are then ignored).
    static BOOL IsApplying();

protected:
    afx_msg void OnFaceChange();
    afx_msg void OnFaceEnded();
    afx_msg void OnCancelBar();
    afx_msg void OnOkBar();
    afx_msg void OnSizeLeft();
    afx_msg void OnSpinStep(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    // The style's font shown: face, size snapped to the canvas grid, the spin at its whole part.
    void TakeStyleFont();
    void ShowFace(const CString& face);
    void UpdateStyleButtons();

    FACE_COMBO m_faceList;
    CString m_face;
    CString m_faceShownLast;
    double m_currentSize = 1.0;
    NUM_EDIT m_sizeField;
    CWnd m_spin;
    KPTR<FONT> m_styleFont;
    int m_sizeFieldLeft = 0;
};

// Sets (on) or clears the tool-tip and fly-by bits of one control bar, leaving the others.
void SetBarTipsOf(CControlBar* bar, BOOL on);

class TARSO_DIALOG_BAR : public CDialogBar {
    DECLARE_DYNCREATE(TARSO_DIALOG_BAR)
public:
    virtual int QueryBar() { return 0; }
    virtual void RefreshBar() {}

    CString m_text;
};
