// The editor's application object and the global accessors through which every part of the editor
// reaches the services the application owns. Before start-up has made a service, its accessor
// answers null.
#pragma once
#include <afxwin.h>
#include <afxole.h>

class Settings;
class HardwareManager;
class Fonts;
class Movie;
class ZandorView;
class Undoer;
class ScreenLayout;
class ResourceLibraries;
class XPalette;
class AssetManager;
class SplashScreen;
class VmraCodec;
class MessageLog;
class AudioMixer;

class ZandorApp : public CWinApp {
public:
    enum { modeCapture = 0, modeEdit = 1, modeMakeMovie = 2 };

    ZandorApp();
    ~ZandorApp() override;

    // Start-up: every gate that fails ends the program (ExitInstance still runs).
    BOOL InitInstance() override;
    // Deletes what start-up made, in order, and puts back what it changed.
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // Opens a movie file whose extension is the template's (exact); null otherwise.
    CDocument* OpenDocumentFile(LPCTSTR path) override;

    void InitializePalette();
    void RealizePalette(int background);
    BOOL RegisterWindowClass();
    static LPCTSTR GetWindowClassName() { return "ZandorWindowClass"; }
    // Whether the automation type library is registered (HKEY_CLASSES_ROOT\TypeLib).
    static BOOL IsTypeLibraryRegistered();
    static LPCTSTR GetTypeLibraryKey();
    afx_msg void OnHelpFinder();
    afx_msg void OnAppAbout();
    afx_msg void ShowInfoMessage();
    afx_msg void ShowVersionDialog();
    afx_msg void OnFileNewCommand() { OnFileNew(); }
    afx_msg void OnFileOpenCommand() { OnFileOpen(); }

    // The parent frame of the main view; null while there is no view.
    CFrameWnd* GetMainFrame();
    void SetFocusToView();
    // Switches the editing mode; until the mode switch joins, only the value is kept.
    void SetMode(int mode);
    int GetMode() const { return m_nMode; }
    void SetShuttingDown(int shuttingDown) { m_bShuttingDown = shuttingDown; }
    int IsShuttingDown() const { return m_bShuttingDown; }
    int IsStartingUp() const { return m_bStartingUp; }
    void SetStartingUp(int startingUp) { m_bStartingUp = startingUp; }
    void SetMovieTitleBarText(CString text);
    VmraCodec* GetVmraCodec();
    // WinHelp on the main window with the application's help file.
    void ShowHelp(UINT command, DWORD data);
    // The splash over the desktop, shown without activation; hiding it repaints the main frame.
    void ShowSplash();
    void HideSplash();

    // The services, owned unless noted. Start-up fills them in as it makes them and the exit
    // processing deletes them.
    Settings* m_pSettings;
    HardwareManager* m_pHardwareManager;
    Fonts* m_pFonts;
    Movie* m_pMovie;      // not owned: the document stores itself here
    ZandorView* m_pView;  // not owned: the view stores itself here
    Undoer* m_pUndoer;
    ScreenLayout* m_pScreenLayout;
    ResourceLibraries* m_pResourceLibraries;
    XPalette* m_pPalette;
    AssetManager* m_pAssetManager;
    int m_bWindowClassRegistered;
    SplashScreen* m_pSplash;
    VmraCodec* m_pVmraCodec;
    MessageLog* m_pMessageLog;
    AudioMixer* m_pAudioMixer;
    int m_nMode;
    int m_bShuttingDown;
    COleTemplateServer m_server;
    int m_bStartingUp;
    // What the movie window's title bar shows (a refusal or warning of a placement).
    CString m_movieTitleBarText;

    DECLARE_MESSAGE_MAP()
};

// The start-up gates, each non-zero to go on.
int CheckColorDepth();
int CheckScreenSize();
int CheckPaletteDisplay();
int CheckInstallStatus();
int CheckUpdateVersion();
int CheckMixerDevice();
// Another editor runs: it comes to the front and gets this command line's file. Zero then. An
// editor that is starting or closing in the machine root is waited for first, so the start goes
// on once its frame exists or it has ended; a start that goes on holds the root's editor mark
// until its own frame exists (EndStartingMark), so that another start waits for it in turn.
int ActivateRunningInstance();
void EndStartingMark();
// The editor's close was accepted: it is marked as closing until EndClosingMark, which the end of
// its exit processing calls (or until its process ends).
void MarkEditorClosing();
void EndClosingMark();
// Waits for an editor marked as starting or closing to let go of the mark, at most the time
// given; non-zero when none holds it or it has let go.
int WaitForClosingEditor(DWORD timeoutMs = 60000);
// The audio-CD AutoPlay command is cleared while the editor runs and restored at exit.
void DisableAutoCd();
void EnableAutoCd();
// Lets go of every open media file before captured files are overwritten or deleted.
void ReleaseOpenMediaFiles();

// Null before the application object exists.
ZandorApp* GetApp();
Settings* GetSettings();
HardwareManager* GetHardwareManager();
Fonts* GetFonts();
ResourceLibraries* GetResourceLibraries();
ScreenLayout* GetScreenLayout();
XPalette* GetAppPalette();
