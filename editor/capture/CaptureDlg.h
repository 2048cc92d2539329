// The capture settings: the tape's name (the capture file), a browse for another folder or file,
// whether the capture begins at the tape's start or at the current position, and the time limit.
// The chosen file is checked against the tape album's tape and an existing file before it closes.
#pragma once
#include <afxwin.h>

#include "shell/DibButton.h"
#include "shell/TDialog.h"

class CaptureDlg : public TDialog {
public:
    enum { IDD = 811, kNameId = 1227, kBrowseId = 1991, kStartId = 1225, kMinutesId = 1021 };

    explicit CaptureDlg(CWnd* parent = NULL);

    CString GetFileName() const { return m_browsedPath; }
    // The capture folder, "Tape" and the video extension, numbered to a file that does not exist.
    static CString MakeDefaultFileName();
    // The drive and folder of the "Captured video file" setting.
    static CString GetCaptureFolder();
    // 1 when the file may become the capture file; may ask.
    BOOL ConfirmFile(const CString& path);
    // The path OK would take for a name and a browsed path.
    static CString MakePath(CString name, const CString& browsedPath);

    CString m_browsedPath;
    CString m_tapeName;
    int m_nStartChoice = 0;
    int m_nMinutes = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    afx_msg void OnBrowse();
    DECLARE_MESSAGE_MAP()

    DibButton m_ok, m_cancel, m_browse;
};
