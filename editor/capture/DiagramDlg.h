// A connection diagram: one picture from the resources with an OK button, sized to the picture.
#pragma once
#include "model/Dib.h"
#include "shell/DibButton.h"
#include "shell/TDialog.h"

class DiagramDlg : public TDialog {
public:
    enum { IDD = 1393, idPicture = 2010 };
    DiagramDlg(int titleId, const char* bitmapName, CWnd* parent = NULL);

    const Dib& GetBitmap() const { return m_bitmap; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    int m_titleId;
    CString m_bitmapName;
    Dib m_bitmap;
    DibStatic m_picture;
    DibButton m_ok;
};
