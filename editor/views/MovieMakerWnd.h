// The make-movie window (template 820) that the main view shows in place of the movie area in its
// make-movie mode: the maker bar on top and one of the two make-movie panels, tape or file, to
// which it passes the make, pause and cancel commands.
#pragma once
#include <afxwin.h>

#include <memory>

class Conformer;
class TapeConformer;
class FileConformer;
class MovieMakerBar;

class MovieMakerWnd : public CWnd {
public:
    enum {
        idTapeType = 33013,
        idFileType = 33014,
        idMake = 33016,
        idPause = 33017,
        idCancel = 33018,
        idListVideoCompressors = 32787,
        idListAudioCompressors = 32788,
        idMakeWholeTape = 32785,
    };

    explicit MovieMakerWnd(CWnd* parent = NULL);
    ~MovieMakerWnd() override;

    // The panels and the bar; made when missing and create is set, else null when missing.
    TapeConformer* GetTapeConformer(bool create);
    FileConformer* GetFileConformer(bool create);
    MovieMakerBar* GetMovieMakerBar(bool create);

    // Shows the panel of the type (0 tape, 1 file), hides the other, lights the bar's button and
    // keeps the type as the "Conformer" setting. Changed by the undoable conformer type command.
    void SetConformerType(int type);
    int GetConformerType() const { return m_nConformerType; }
    // Showing takes the type from the settings when no panel is shown; hiding hides the panel.
    void Show(BOOL show);
    BOOL IsShown() const { return m_bShown; }
    Conformer* GetActiveConformer() const { return m_pActiveConformer; }

    // One line per device of the compressor category: "Video Compressor %d: %s\n" and the like.
    static CString ListCompressors(REFCLSID category, const char* format);

    int m_nConformerType = 0;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnTapeType();
    void OnFileType();
    void OnUpdateTapeType(CCmdUI* ui);
    void OnUpdateFileType(CCmdUI* ui);
    void OnMake();
    void OnPause();
    void OnCancelMake();
    void OnUpdateMake(CCmdUI* ui);
    void OnUpdatePause(CCmdUI* ui);
    void OnUpdateCancel(CCmdUI* ui);
    void OnListVideoCompressors();
    void OnListAudioCompressors();
    void OnMakeWholeTape();
    DECLARE_MESSAGE_MAP()

private:
    Conformer* m_pActiveConformer = NULL;
    std::unique_ptr<TapeConformer> m_pTapeConformer;
    std::unique_ptr<FileConformer> m_pFileConformer;
    std::unique_ptr<MovieMakerBar> m_pMakerBar;
    BOOL m_bShown = FALSE;
};

// The main view's make-movie window; null without a main view.
MovieMakerWnd* GetMovieMakerWnd();
