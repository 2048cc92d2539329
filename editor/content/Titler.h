// The editor's one link to the title library: it owns the library object and answers its calls,
// runs a composition behind an off-screen modal dialog while a worker waits in the library, keeps
// the data of the title the library holds, reads and writes title files ("vtl ", also the form
// titles take inside movies), renders titles at any size from the picture every title file
// carries or through the library, and shows titles and stills on the TV through the box.
#pragma once
#include <afxwin.h>

#include <atomic>
#include <mutex>

#include "TitleVexa.h"
#include "model/Dib.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"

class Asset;
class Clip;
class Titler;

// The dialog that holds the editor modal, off screen, while the title is composed.
class TitlerDlg : public CDialog {
public:
    enum { IDD = 914, WM_COMPOSED = 3033 };
    explicit TitlerDlg(Titler* titler);

    Titler* m_pTitler;
    int m_bStarted;
    int m_nResult;

protected:
    // The framework calls it once while the dialog initialises: the composition starts there.
    void DoDataExchange(CDataExchange* dx) override;
    // Neither Enter nor Escape ends a composition.
    void OnOK() override {}
    void OnCancel() override {}
    LRESULT OnComposed(WPARAM, LPARAM);
    void OnSetFocus(CWnd* old);
    DECLARE_MESSAGE_MAP()

private:
    static UINT ComposeWorker(LPVOID dialog);
    CWinThread* m_pWorker = NULL;

    friend class Titler;
};

class Titler : public CCmdTarget, public VexaUlCallback {
    DECLARE_DYNCREATE(Titler)
public:
    static constexpr DWORD kTag = 0x206C7476;  // "vtl " read as one little-endian word
    static constexpr DWORD kSchema = 0x80000001;

    Titler();
    ~Titler() override;

    // Title files: the tag, the schema, the keep-name flag, the picture flag, the text, the
    // library's data and, when flagged, the picture (160 by 120, 32 bits).
    void Serialize(CArchive& ar) override;

    // 1 when the file opens and its first four bytes are the tag.
    static int IsTitleFile(LPCTSTR path);
    int LoadFromFile(LPCTSTR path);
    int SaveToFile(LPCTSTR path);
    // Takes the library's title (data, text, a picture at the file picture's size) before a save.
    void GetTitleData();
    // The title's text as the library reports it (control letters included).
    CString GetTitleText() const { return m_titleText; }
    // The text as a reader sees it, for where it is shown (the clip's comment).
    static CString ReadableText(const char* text);
    // The title file extension with its dot (string 50432).
    static CString GetTitleExtension();
    static CString GetDefaultTitleName() { return GetTitleExtension(); }
    CString GetTitleTypeText() const;

    // The title of the file rendered into the picture: width and height 0 mean the TV size, bits
    // 0 mean 24. Pictures up to twice the file picture's size come from that picture; 0 on failure.
    int RenderToDib(Dib& picture, LPCTSTR path, int width, int height, int bitCount);
    // The title's opacity as an 8-bit picture; the file picture serves sizes up to its own.
    int RenderAlphaToDib(Dib& key, LPCTSTR path, int width, int height);
    // Hands the designer the frame under the title being composed (track 1 only); the library's
    // answer.
    int SetBackground();
    void SetContext(int track, Timecode position);
    // Composes a new title, or again the title of the file, and stores it in a new working file;
    // its path, or "" when nothing was composed or stored.
    CString NewTitle();
    CString EditTitle(const CString& path);
    // Opens the folder of a title the designer saved in the title album, when the album shows.
    void RefreshTitleAlbum();

    // ---- the library's calls during a composition
    int ShowOnTv(BITMAPINFOHEADER* picture) override;
    int Grab(void* unused) override;
    int OnOpenFile(const char* path) override;
    int OnSaveFile(const char* path) override;
    const char* OnGetTitleName() override;
    const char* OnGetOpenError() override;

    // ---- the box previews
    // The clip's picture, and on an overlay track its opacity, into the box; a clip whose file
    // the box holds already is not sent again unless forced. 0 when the box cannot be opened or
    // no picture is made.
    int PreviewOnTv(Clip* clip, BOOL force);
    // The pattern of an alpha wipe into the box as its opacity; 1 when there is nothing to send.
    int LoadTransitionAlpha(Clip* transition);
    // Plays the in and out transitions of the clip at the insert point on the box.
    void PreviewEffect();

    // The suggested name of a title: the text trimmed, cleaned and cut so that it names a file in
    // the folder of the "Graphic file" preference; the untitled text when nothing is left.
    static CString MakeTitlePath(const CString& text);

    VexaUl* GetLibrary() const { return m_pLibrary; }
    CString GetCurrentPath() const { return m_currentPath; }
    CString GetSavedPath() const { return m_savedPath; }
    int GetSavedFlag() const { return m_bSaved; }
    int GetContextTrack() const { return m_nContextTrack; }
    const CByteArray& GetPrivateData() const { return m_privateData; }
    BOOL IsPictureValid() const { return m_bPictureValid; }
    Dib& GetCachedPicture() { return m_picture; }
    CString GetLastPreviewed() const { return m_lastPreviewed; }

protected:
    // Runs the composition; TRUE when a title came back.
    BOOL RunComposer();
    // Makes the file's title the library's and the sizes of 0 the TV's; FALSE when the title or
    // the size cannot be rendered.
    BOOL PrepareRendering(LPCTSTR path, int& width, int& height);
    // Stores the library's title under a new working file name; its path or "".
    CString SaveToWorkingFile();

    void OnNewTitle();
    void OnNewOverlayTitle();
    void OnEditTitle();
    void OnUpdateEditTitle(CCmdUI* ui);
    void OnInsertPointTitle();
    void OnUpdateInsertPointTitle(CCmdUI* ui);
    void OnShowOnTv();
    void OnUpdateShowOnTv(CCmdUI* ui);
    void OnUpdatePreviewEffect(CCmdUI* ui);
    void OnUpdateAlways(CCmdUI* ui) { ui->Enable(TRUE); }
    DECLARE_MESSAGE_MAP()

private:
    // What a title file holds, read whole before it replaces anything.
    struct FileContents {
        DWORD keepName = 0;
        CString text;
        CByteArray data;
        RefPtr<Dib> picture;
    };
    static void ReadContents(CArchive& ar, FileContents& contents);

    VexaUl* m_pLibrary;
    CString m_currentPath;
    CString m_savedPath;
    CString m_loadError;  // why the last load gave 0, for the user; empty after one that succeeded
    int m_bSaved;
    int m_bKeepName;
    CString m_titleText;
    CByteArray m_privateData;
    int m_nTvWidth, m_nTvHeight;
    int m_nPictureWidth, m_nPictureHeight;
    Dib m_picture;
    int m_bPictureValid;
    int m_nContextTrack;
    Timecode m_contextPosition;
    // The box previews.
    CString m_lastPreviewed;
    RefPtr<Asset> m_lastAlphaTransition;
    RefPtr<Dib> m_alphaPicture;
    // Renders come from the views, the player's threads and the composition's calls: the library
    // serves one of them at a time.
    std::recursive_mutex m_renderLock;
    // The composition's thread while it runs.
    std::atomic<DWORD> m_composerThread{0};

    friend class TitlerDlg;
};

// The main view's titler; null until the view has made it.
Titler* GetTitler();

// The graphic clip at the movie window's insert point: on the video track a transition there
// stands for the clip before it. Null when that clip holds no graphic.
Clip* GetInsertPointClip();
