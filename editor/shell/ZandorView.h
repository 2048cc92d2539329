// The editor's main view: the form view of the main frame. It owns the windows of the main screen
// (top bar, player, library, movie window; the make-movie window and the toolbox on demand), shows
// those of the current mode, swaps the mode's menu into the menu bar and routes every command
// through a fixed chain of them. Each panel's window is made here at its layout rectangle, over the
// skin's background.
#pragma once
#include <afxext.h>
#include <afxole.h>
#include <afxoledd.h>

#include <functional>
#include <memory>
#include <vector>

#include "model/Command.h"
#include "model/Dib.h"

class CaptureWnd;
class MovieWnd;
class Player;
class TopBar;
class MovieMakerWnd;
class Library;
class Titler;
class Toolbox;
class PanelSkin;
class ZandorCntrItem;
class CdDevice;
class VoiceoverRecorder;
class SonicDesktop;

class ZandorView : public CFormView {
    DECLARE_DYNCREATE(ZandorView)
public:
    enum { IDD = 810 };
    // The Setup menu's hardware entries.
    enum { idBoxConnection = 32990, idRecordDeckCalibration = 32991, idSourceDeckWizard = 32992,
           idRecordDeckWizard = 32993 };

    ZandorView();
    ~ZandorView() override;

    // The application's view; null without one.
    static ZandorView* Get();

    void SetMode(int mode);
    MovieMakerWnd* GetMovieMakerWnd();
    // The capture window (template 868), made on demand.
    CaptureWnd* GetCaptureWnd(BOOL create);
    Toolbox* GetToolbox(int create);
    void ShowToolbox(int show, int animate);
    MovieWnd* GetMovieWnd() const { return m_pMovieWnd; }
    CdDevice* GetCdDevice() const { return m_pCdDevice; }
    VoiceoverRecorder* GetVoiceoverRecorder() const { return m_pVoiceoverRecorder; }
    void UpdateScrollSizes();
    void RelayoutAfterResize();
    BOOL IsSelected(const CObject* object) const override;

    void SetupModeMenus();
    void ShowModeMenu(int mode);
    void DestroyModeMenus();

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    void OnInitialUpdate() override;

    MovieWnd* m_pMovieWnd;
    Player* m_pPlayer;
    TopBar* m_pTopBar;
    MovieMakerWnd* m_pMovieMakerWnd;
    Library* m_pLibrary;
    Titler* m_pTitler;  // made with the view's windows, after the movie window
    Toolbox* m_pToolbox;
    // Made when the view first initialises; MCI notifications of the drive come to the view.
    CdDevice* m_pCdDevice;
    VoiceoverRecorder* m_pVoiceoverRecorder;
    // The front end of the music kit.
    SonicDesktop* m_pSonicDesktop;
    Dib m_background;
    HMENU m_hCaptureMenu, m_hEditMenu, m_hMakeMovieMenu, m_hCurrentModeMenu;
    CString m_captureMenuCaption, m_editMenuCaption, m_makeMovieMenuCaption;
    int m_bToolboxShown;
    CRect m_clientRect;
    ZandorCntrItem* m_pSelection;

protected:
    void DoDataExchange(CDataExchange*) override {}
    void OnDraw(CDC*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL RouteCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);
    // Makes a panel's window at its layout rectangle, over the skin's background.
    void CreatePanel(CWnd* panel, const RECT* rect, UINT id);
    void RequestMode(int mode);
    void RequestMovieView(int view);
    // A recorded close of the toolbox when the tool is open, else a recorded switch to it.
    void SelectTool(int tool);

    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnModeCapture() { RequestMode(0); }
    afx_msg void OnModeEdit() { RequestMode(1); }
    afx_msg void OnModeMakeMovie() { RequestMode(2); }
    afx_msg void OnUpdateModeCapture(CCmdUI* ui);
    afx_msg void OnUpdateModeEdit(CCmdUI* ui);
    afx_msg void OnUpdateModeMakeMovie(CCmdUI* ui);
    afx_msg void OnStoryboard() { RequestMovieView(1); }
    afx_msg void OnTimeline() { RequestMovieView(2); }
    afx_msg void OnTextList() { RequestMovieView(3); }
    afx_msg void OnUpdateStoryboard(CCmdUI* ui);
    afx_msg void OnUpdateTimeline(CCmdUI* ui);
    afx_msg void OnUpdateTextList(CCmdUI* ui);
    // The Tools menu: each entry opens its tool, or closes it when it is the one open.
    afx_msg void OnToolCommand(UINT id);
    afx_msg void OnUpdateToolCommand(CCmdUI* ui);
    afx_msg void OnToolTips();
    afx_msg void OnUpdateToolTips(CCmdUI* ui);
    // Removes the volume changes under the selection of the movie window's insert track.
    afx_msg void OnRemoveVolumeSettings();
    afx_msg void OnUpdateRemoveVolumeSettings(CCmdUI* ui);
    afx_msg void OnLanguage();
    afx_msg void OnOptions();
    afx_msg void OnCableSetup();
    // The box's port check, then the video stream set-up measured again for the port.
    afx_msg void OnBoxConnection();
    afx_msg void OnRecordDeckCalibration();
    // The source-deck wizard; a finished run marks the source deck set up.
    afx_msg void OnSourceDeckWizard();
    afx_msg void OnRecordDeckWizard();
    afx_msg void OnClosePlayer();
    afx_msg void OnDumpMovie();
    afx_msg void InsertObject();
    afx_msg LRESULT ShowGuidedTourOrCredits(WPARAM state, LPARAM);
    afx_msg void CancelInPlaceEdit();
    DECLARE_MESSAGE_MAP()

    std::vector<std::unique_ptr<PanelSkin>> m_panelSkins;
};

// Runs work on the UI thread and answers its result: at once when called there (or while there is
// no view), else through the view's window, the caller waiting for it.
LRESULT RunOnUiThread(const std::function<LRESULT()>& work);

// Makes a mode change undoable.
class SetModeCommand : public Command {
    DECLARE_SERIAL(SetModeCommand)
public:
    SetModeCommand() : m_nMode(1) {}
    explicit SetModeCommand(int mode) : m_nMode(mode) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override;
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    int m_nMode;
};

// Stores "Maximized" and, for a normal frame, "Window position" from the main frame's placement.
void SaveMainWindowPlacement();
// While on, commands reach only the capture window.
void SetCaptureCommandRouting(int on);
int GetCaptureCommandRouting();
