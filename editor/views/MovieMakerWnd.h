// The make-movie window (dialog template 820) that the main view shows in place of the movie area
// in its make-movie mode: the bar that chooses between making a tape and making a file, and the
// panel of the kind chosen, to which the make, pause and cancel commands go.
#pragma once
#include <afxwin.h>

#include "model/Dib.h"
#include "shell/DibButton.h"
#include "shell/TDialog.h"

class Conformer;
class TapeConformer;
class FileConformer;
class MovieMakerBar;

class MovieMakerWnd : public CDialog {
    DECLARE_DYNAMIC(MovieMakerWnd)
public:
    enum { IDD = 820, idBarTemplate = 821 };

    explicit MovieMakerWnd(CWnd* parent = NULL);
    ~MovieMakerWnd() override;

    TapeConformer* GetTapeConformer(bool create);
    FileConformer* GetFileConformer(bool create);
    MovieMakerBar* GetMovieMakerBar(bool create);
    // 0 tape, 1 file: shows that panel, hides the other and stores the choice as "Conformer".
    void SetConformerType(int type);
    int GetConformerType() const { return m_nConformerType; }
    Conformer* GetActiveConformer() const { return m_pActiveConformer; }
    void Show(bool show);

    // The video (32787) or audio (32788) compressors of the system, one numbered line each.
    static CString ListCompressors(bool video);

    int m_nConformerType;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange*) override {}
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnTape();
    afx_msg void OnFile();
    afx_msg void OnUpdateTape(CCmdUI* ui);
    afx_msg void OnUpdateFile(CCmdUI* ui);
    afx_msg void OnMake();
    afx_msg void OnUpdateMake(CCmdUI* ui);
    afx_msg void OnPause();
    afx_msg void OnUpdatePause(CCmdUI* ui);
    afx_msg void OnCancelMaking();
    afx_msg void OnListVideoCompressors();
    afx_msg void OnListAudioCompressors();
    DECLARE_MESSAGE_MAP()

    Conformer* m_pActiveConformer;
    TapeConformer* m_pTapeConformer;
    FileConformer* m_pFileConformer;
    MovieMakerBar* m_pBar;
};

// The bar at the top of the make-movie window with the make-tape (1267) and make-file (1266)
// buttons (dialog template 821).
class MovieMakerBar : public ToolTipDlg {
    DECLARE_DYNAMIC(MovieMakerBar)
public:
    enum { idTape = 1267, idFile = 1266 };

    explicit MovieMakerBar(CWnd* parent = NULL);

    void UpdateButtons();
    DibButton& GetTapeButton() { return m_tape; }
    DibButton& GetFileButton() { return m_file; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnPaint();
    afx_msg void OnTape();
    afx_msg void OnFile();
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    DibButton m_tape;
    DibButton m_file;
    Dib m_background;
};

// The main view's make-movie window, made on first use; null without a main view.
MovieMakerWnd* GetMovieMakerWnd();
