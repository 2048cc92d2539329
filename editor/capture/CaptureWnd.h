// The capture window that the main view shows in capture mode (template 868): the camcorder panel
// beside the disk meter, and the capture menu's commands.
#pragma once
#include <afxwin.h>

#include "shell/TDialog.h"

class Camcorder;
class Diskometer;

class CaptureWnd : public TDialog {
public:
    enum { IDD = 868 };
    enum { idRecord = 32770, idStopCapture = 32771, idCaptureFile = 33012, idListDevices = 33013,
           idDeleteCaptured = 33046 };

    explicit CaptureWnd(CWnd* parent);
    ~CaptureWnd() override;

    // Activates or deactivates the meter and the camcorder (in that order) and shows or hides
    // the window.
    void ShowPanels(BOOL show);
    Camcorder* GetCamcorder() const { return m_pCamcorder; }
    Diskometer* GetDiskometer() const { return m_pDiskometer; }
    BOOL ArePanelsShown() const { return m_bPanelsShown; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnRecord();
    afx_msg void OnStopCapture();
    afx_msg void OnCaptureFile();
    afx_msg void OnListDevices();
    afx_msg void OnDeleteCaptured();
    afx_msg void OnUpdateIdle(CCmdUI* ui);
    afx_msg void OnUpdateBusy(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

    Camcorder* m_pCamcorder = nullptr;
    Diskometer* m_pDiskometer = nullptr;
    BOOL m_bPanelsShown = FALSE;
};

CaptureWnd* GetCaptureWnd();
