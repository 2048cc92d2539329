// BKG_DLG: the modal dialog in which the user chooses a title's background: none, one colour, a
// four-corner colour ramp or a picture (template 508). It changes nothing itself: the caller reads
// the kind, the colours and the picture name after OK and turns them into commands.
#pragma once
#include "app/COLOR_CONTROLS.h"
#include "lang/KPTR.h"
#include "render/KCOLOR.h"

class BKG_DLG : public CDialog {
public:
    enum { IDD = 508 };
    enum Kind { KIND_NONE = 0, KIND_COLOR = 1, KIND_RAMP = 2, KIND_PICTURE = 3 };

    // No background, no colours, no picture.
    explicit BKG_DLG(CWnd* parent = nullptr);
    // Each opens on its kind when the background is shown (mode 0), else on no background; the
    // colours or the picture name are kept either way.
    BKG_DLG(KCOLOR* colour, int backgroundMode, CWnd* parent = nullptr);
    BKG_DLG(KCOLOR* topLeft, KCOLOR* topRight, KCOLOR* bottomLeft, KCOLOR* bottomRight, int backgroundMode,
            CWnd* parent = nullptr);
    BKG_DLG(const char* pictureName, int backgroundMode, CWnd* parent = nullptr);
    ~BKG_DLG() override;

    // ---- the answer, after OK ----
    int GetKind() const { return m_kind; }
    KCOLOR* GetColor() const { return m_colorButton.GetColor(); }
    // 0 top left, 1 top right, 2 bottom left, 3 bottom right.
    KCOLOR* GetCornerColor(int corner) const { return m_cornerButtons[corner].GetColor(); }
    const CString& GetPictureName() const { return m_pictureName; }

    // The controls each kind enables (the others of 1010 to 1017 are disabled).
    void EnableGroups(int kind);
    // The custom colour dialog on a button's colour (0 the colour, 1 to 4 the corners).
    void EditColor(int button);
    void BrowsePicture();

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    COLOR_BUTTON& Button(int index) { return index == 0 ? m_colorButton : m_cornerButtons[index - 1]; }

    CString m_pictureName;
    int m_kind = KIND_NONE;
    COLOR_BUTTON m_colorButton;
    COLOR_BUTTON m_cornerButtons[4];
    KPTR<KCOLOR> m_color;
    KPTR<KCOLOR> m_corners[4];
};
