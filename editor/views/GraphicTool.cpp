/*
 * Runs a toolbox panel with two faces, switched in UpdateControls by whether m_clip is set:
 * without a clip the caption and the two new-title buttons show, with one the picture and the edit
 * button. Buttons are enabled by building the command their handler would run and asking it CanDo,
 * so handler and update must pass the same track and duration. The time is read from the movie
 * player afresh for each command, while m_duration carries over from the last update.
 */
#include "views/GraphicTool.h"

#include "content/EditTitleCommand.h"
#include "content/NewTitleCommand.h"
#include "model/Clip.h"
#include "model/Movie.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

Timecode MoviePlayerTime() {
    Movie* movie = Movie::GetCurrent();
    return movie ? movie->GetPlayerTime() : Timecode(0);
}

}  // namespace

IMPLEMENT_DYNAMIC(GraphicTool, TrimmerTool)

BEGIN_MESSAGE_MAP(GraphicTool, TrimmerTool)
    ON_COMMAND(1891, GraphicTool::OnNewTitle)
    ON_COMMAND(1892, GraphicTool::OnNewOverlayTitle)
    ON_COMMAND(1893, GraphicTool::OnEditTitle)
END_MESSAGE_MAP()

GraphicTool::GraphicTool(CWnd* parent) : TrimmerTool(IDD, parent) {}

DibButton& GraphicTool::GetButton(UINT id) {
    return id == idNewTitle ? m_newTitle : id == idNewOverlayTitle ? m_newOverlayTitle : m_editTitle;
}

void GraphicTool::DoDataExchange(CDataExchange* dx) {
    TrimmerTool::DoDataExchange(dx);
    DDX_Control(dx, idCaption, m_caption);
    DDX_Control(dx, idNewOverlayTitle, m_newOverlayTitle);
    DDX_Control(dx, idNewTitle, m_newTitle);
    DDX_Control(dx, idEditTitle, m_editTitle);
    DDX_Control(dx, idPicture, m_picture);
}

BOOL GraphicTool::OnInitDialog() {
    m_background.LoadResource("TOOL_GRAPHIC_BGD");
    TrimmerTool::OnInitDialog();
    // Without a layout there are no rectangles to place the controls by, so the rest of the setup
    // is skipped and the buttons stay uninitialised.
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return TRUE;
    const RECT* picture = layout->GetGraphicToolRect1();
    m_picture.CreateSurface(*picture);
    for (DibButton* button : {&m_newOverlayTitle, &m_newTitle, &m_editTitle})
        button->Initialize(1, 3);
    m_picture.SetWindowPos(NULL, picture->left, picture->top, picture->right - picture->left,
                           picture->bottom - picture->top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // SWP_NOSIZE makes the two zeros count for nothing: the control keeps its size and only moves.
    auto moveTo = [](CWnd& control, const RECT* r) {
        control.SetWindowPos(NULL, r->left, r->top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    };
    moveTo(m_newOverlayTitle, layout->GetGraphicToolRect2());
    moveTo(m_newTitle, layout->GetGraphicToolControl1891Rect());
    moveTo(m_editTitle, layout->GetGraphicToolControl1893Rect());
    const RECT* caption = layout->GetGraphicToolControl1910Rect();
    // Unlike the other controls the caption is not shown here; UpdateControls decides that.
    m_caption.SetWindowPos(NULL, caption->left, caption->top, caption->right - caption->left,
                           caption->bottom - caption->top, SWP_NOZORDER | SWP_NOACTIVATE);
    m_caption.SetBackground(*caption, &m_background);
    if (Fonts* fonts = GetFonts())
        m_caption.m_pFont = fonts->GetArial16();
    return TRUE;
}

void GraphicTool::UpdateControls() {
    TrimmerTool::UpdateControls();
    // Only without a clip does the setting overwrite m_duration, which then becomes the length of
    // a new title.
    if (!m_clip)
        if (Settings* settings = GetSettings())
            m_duration = settings->GetGraphicDuration();
    SetDuration(m_duration, Timecode(2, 0, 0, 0));
    // ShowWindow needs a window, so controls not yet created are passed over and an early update
    // does no harm.
    auto show = [](CWnd& control, BOOL on) {
        if (control.GetSafeHwnd())
            control.ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    if (!m_clip) {
        show(m_picture, FALSE);
        show(m_caption, TRUE);
        show(m_editTitle, FALSE);
        const Timecode time = MoviePlayerTime();
        // These two commands are never run; they only answer whether a title could go on track 0
        // or track 1 at the player's time.
        NewTitleCommand onVideo(time, 0, CString(), m_duration);
        NewTitleCommand onOverlay(time, 1, CString(), m_duration);
        if (m_newTitle.GetSafeHwnd())
            m_newTitle.EnableWindow(onVideo.CanDo());
        if (m_newOverlayTitle.GetSafeHwnd())
            m_newOverlayTitle.EnableWindow(onOverlay.CanDo());
        show(m_newTitle, TRUE);
        show(m_newOverlayTitle, TRUE);
        return;
    }
    if (m_picture.GetSafeHwnd())
        m_picture.SetClip(m_clip, 0);
    show(m_picture, TRUE);
    show(m_caption, FALSE);
    // The track comes from the clip, so one button serves pictures on either track.
    EditTitleCommand edit(MoviePlayerTime(), m_clip->GetTrack(), CString());
    if (m_editTitle.GetSafeHwnd())
        m_editTitle.EnableWindow(edit.CanDo());
    show(m_editTitle, TRUE);
    show(m_newTitle, FALSE);
    show(m_newOverlayTitle, FALSE);
}

void GraphicTool::OnNewTitle() {
    NewTitleCommand command(MoviePlayerTime(), 0, CString(), m_duration);
    command.Run();
}

void GraphicTool::OnNewOverlayTitle() {
    NewTitleCommand command(MoviePlayerTime(), 1, CString(), m_duration);
    command.Run();
}

void GraphicTool::OnEditTitle() {
    // The clip is tested again because its track is read below.
    if (!m_clip)
        return;
    EditTitleCommand command(MoviePlayerTime(), m_clip->GetTrack(), CString());
    command.Run();
}
