// The bar at the top of the make-movie window (template 821): two buttons choose between making a
// tape and making a file.
#pragma once
#include <afxwin.h>

#include "model/DibSection.h"
#include "shell/DibButton.h"

class MovieMakerBar : public CWnd {
public:
    enum { idTape = 1267, idFile = 1266 };

    MovieMakerBar() = default;
    ~MovieMakerBar() override;

    // The bar's window in the make-movie window, at the layout's place, with its buttons.
    BOOL CreateBar(CWnd* parent);
    // Lights the button of the make-movie window's type and repaints at once.
    void UpdateButtons();
    // The button lit: 0 tape, 1 file, -1 none.
    int GetCheckedType() const { return m_nChecked; }

    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;
    // The tip of a button: its control's string, cut to 79 characters.
    static CString TipText(UINT id);

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnTapeButton();
    void OnFileButton();
    BOOL OnToolTipText(UINT, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    DibButton m_tape;
    DibButton m_file;
    DibSection m_background;
    int m_nChecked = -1;
};
