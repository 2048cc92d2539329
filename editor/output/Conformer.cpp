/*
 * Runs the panel from which a movie is made: its window, skin and three buttons, and the sound
 * rendering that comes before a run. Prepare fixes the stretch of the movie and adds up the frames
 * of CD and MIDI sound in it that have no file yet; RenderNextAudio is then called again and
 * again, recording one clip after another until it returns 0, and EndProgress lets the clip list
 * go. Button clicks and Esc end in OnMake, OnPause and OnCancel, while SetState keeps the run's
 * state and shows it on the buttons. The skin is cached as a brush that the panel and its check
 * boxes share.
 */
#include "output/Conformer.h"

#include <afxcmn.h>

#include <algorithm>

#include "audio/CdAsset.h"
#include "media/Player.h"
#include "media/PlayerCommands.h"
#include "model/AssetManager.h"
#include "model/Clip.h"
#include "model/Movie.h"
#include "output/AudioPreRender.h"
#include "shell/Fonts.h"
#include "shell/MessageBoxes.h"
#include "shell/MessageLog.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TDialog.h"
#include "shell/ZandorApp.h"
#include "views/MovieMakerWnd.h"
#include "views/MovieTitleBar.h"
#include "views/MovieView.h"
#include "views/MovieWnd.h"
#include "views/TopBar.h"

namespace {
const UINT kRenderingTitle = 50733;
const UINT kEmptyMovie = 50887;
CString g_titleBarText;

// An empty name counts as a missing file, so callers need no test of their own.
BOOL FileExists(const CString& name) {
    return !name.IsEmpty() && ::GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

// A panel's skin at the panel's size as a brush: its picture at the origin and, past the picture,
// the colour of the panel's face, a little inside the picture's bottom right corner (the corner
// itself is the frame's shadow). The colour is read from the skin drawn here, never from a paint
// clipped to a small update region, where no colour can be read. FALSE when it cannot be made.
BOOL MakeSkinBrush(CWnd* panel, Dib& picture, CBrush& brush, COLORREF& face) {
    CRect client;
    panel->GetClientRect(&client);
    if (client.IsRectEmpty())
        return FALSE;
    CClientDC screen(panel);
    CDC work;
    CBitmap skin;
    if (!work.CreateCompatibleDC(&screen) || !skin.CreateCompatibleBitmap(&screen, client.Width(), client.Height()))
        return FALSE;
    CBitmap* old = work.SelectObject(&skin);
    CRect drawn(0, 0, picture.Width(), picture.Height());
    picture.Draw(&work, &drawn);
    // A picture of 300 by 200 is sampled at (288, 188); the lower bound of 0 keeps the point
    // inside pictures narrower or lower than 12 pixels.
    face = work.GetPixel(std::max(0L, drawn.right - 12L), std::max(0L, drawn.bottom - 12L));
    if (client.right > drawn.right)
        work.FillSolidRect(CRect(drawn.right, 0, client.right, client.bottom), face);
    // The strip on the right already runs the full height, so this one stops at the picture's
    // right edge, or at the panel's if the picture is wider.
    if (client.bottom > drawn.bottom)
        work.FillSolidRect(CRect(0, drawn.bottom, std::min(client.right, drawn.right), client.bottom), face);
    // The bitmap has to leave the device context before it is used for the brush and destroyed,
    // since GDI does not delete a bitmap that is still selected. The brush keeps its own copy of
    // the pattern, so the local bitmap may go on return.
    work.SelectObject(old);
    brush.DeleteObject();
    return brush.CreatePatternBrush(&skin);
}
}  // namespace

BEGIN_MESSAGE_MAP(Conformer, CWnd)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, Conformer::OnToolTipText)
END_MESSAGE_MAP()

Conformer::~Conformer() {
    // Recording stops first, then the window is destroyed here rather than in the base destructor,
    // so that messages sent while it goes still reach this class's WindowProc.
    StopAudioRender();
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL Conformer::Create(UINT templateId, CWnd* parent) {
    m_nTemplateId = templateId;
    if (!parent || !parent->GetSafeHwnd()) {
        LogMessage("Conformer::Create failed\n");
        return FALSE;
    }
    // The window class is registered by the first successful call and its name reused by later
    // panels.
    static CString panelClass;
    if (panelClass.IsEmpty())
        panelClass = AfxRegisterWndClass(0, ::LoadCursorA(NULL, IDC_ARROW), (HBRUSH)::GetStockObject(LTGRAY_BRUSH), NULL);
    // The layout's conformer rectangle, under the make-movie window's bar: the same place whether
    // the window shows yet or not.
    CRect place;
    if (ScreenLayout* layout = GetScreenLayout()) {
        place = *layout->GetConformerRect();
    } else {
        parent->GetClientRect(&place);
    }
    if (!CreateEx(0, panelClass, "Conformer", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, place, parent, templateId)) {
        LogMessage("Conformer::Create failed\n");
        return FALSE;
    }
    CreateControls();
    // A state set before the buttons existed was only stored; this shows it on them.
    SetState(m_nState);
    EnableToolTips(TRUE);
    return TRUE;
}

int Conformer::OnToolHitTest(CPoint point, TOOLINFO* info) const { return ChildToolHitTest(m_hWnd, point, info); }

BOOL Conformer::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return DialogToolTipText(header);
}

void Conformer::PlaceButton(CButton& button, UINT id, UINT caption, int x, int y, int w, int h, DWORD style) {
    button.Create(LoadResString(caption), WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, CRect(x, y, x + w, y + h), this,
                  id);
}

void Conformer::CreateControls() {
    // Make and pause on the left of the bottom row, stop on its right, where the layout puts them.
    ScreenLayout* layout = GetScreenLayout();
    CRect client;
    GetClientRect(&client);
    // Without a layout the buttons stand 44 pixels above the bottom edge: a panel 300 high puts
    // them at 256, and one 40 high at 8 instead of -4.
    const int y = std::max(8, static_cast<int>(client.bottom) - 44);
    // The rectangle is read only when there is a layout, which is why the calls below may pass
    // NULL without one.
    auto at = [&](const RECT* r, int x) { return layout ? CPoint(r->left, r->top) : CPoint(x, y); };
    m_make.Create("CONFORMER_MAKE_", 50409, at(layout ? layout->GetConformerControl1268Rect() : NULL, 16), this,
                  idMake, DibButton::styleCheck);
    m_pause.Create("CONFORMER_PAUSE_", 50408, at(layout ? layout->GetConformerControl1269Rect() : NULL, 126), this,
                   idPause, DibButton::styleCheck);
    m_stop.Create("CONFORMER_STOP_", 50407, at(layout ? layout->GetConformerControl1270Rect() : NULL, 236), this,
                  idStop, 0);
    // No run is under way yet, so there is nothing to stop or pause.
    m_stop.EnableWindow(FALSE);
    m_pause.EnableWindow(FALSE);
}

// The window text is the image prefix, not the caption. The caption is drawn into the images
// themselves, so it has to wait until Initialize has succeeded.
BOOL ConformerButton::Create(LPCTSTR prefix, UINT caption, CPoint at, CWnd* parent, UINT id, int flags) {
    if (!CButton::Create(prefix, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, CRect(at, CSize(80, 24)), parent,
                         id))
        return FALSE;
    if (!Initialize(flags, kindNamed))
        return FALSE;
    DrawCaptionBeside(LoadResString(caption));
    return TRUE;
}

void ConformerButton::DrawCaptionBeside(LPCTSTR text) {
    const Dib& up = m_images[imageUp];
    if (up.IsEmpty())
        return;
    // A DIB's height may be negative when its rows run from the top down, hence the absolute
    // value. With images of 100 by 24 the sign and its gap take 28 pixels, and the caption is
    // centred at (64, 12), midway between 28 and 100.
    const int width = up.Width(), height = std::abs(up.Height());
    // The sign takes the square at the left; the caption is centred in what is left.
    const CPoint centre((height + 4 + width) / 2, height / 2);
    Fonts* fonts = GetFonts();
    CFont* font = fonts ? fonts->GetArial16() : NULL;
    const COLORREF black = RGB(0, 0, 0), grey = RGB(128, 128, 128);
    // In the pressed and checked images the caption moves one pixel right and down; in the
    // disabled ones it is grey.
    struct {
        int image;
        int shift;
        COLORREF colour;
    } states[] = {{imageUp, 0, black},      {imageOver, 0, black},        {imageDisabled, 0, grey},
                  {imageDown, 1, black},    {imageChecked, 1, black},     {imageCheckedOver, 1, black},
                  {imageCheckedDown, 1, black}, {imageCheckedDisabled, 1, grey}};
    for (const auto& state : states)
        DrawTextOnImage(centre + CPoint(state.shift, state.shift), font, m_images[state.image], text, state.colour);
    Invalidate(FALSE);
}

// An id other than stop or pause gives the make button.
CButton& Conformer::GetButton(UINT id) { return id == idStop ? m_stop : id == idPause ? m_pause : m_make; }

BOOL Conformer::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case idMake: OnMake(); return TRUE;
    case idPause: OnPause(); return TRUE;
    case idStop: OnCancel(); return TRUE;
    default: return CWnd::OnCommand(wParam, lParam);
    }
}

void Conformer::LoadBackground(LPCTSTR name) {
    m_background.LoadResource(name);
    // The brush was made from the former picture; dropping it makes the next paint build a new
    // one.
    m_faceBrush.DeleteObject();
    if (GetSafeHwnd())
        Invalidate();
}

void Conformer::PaintBackground(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    if (m_background.IsEmpty()) {
        dc->FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
        return;
    }
    // The brush is made on first need and kept. When it cannot be made the picture is drawn
    // directly, and the next paint tries again.
    if (!m_faceBrush.GetSafeHandle() && !MakeSkinBrush(this, m_background, m_faceBrush, m_faceColour)) {
        m_background.Draw(dc);
        return;
    }
    dc->SetBrushOrg(0, 0);
    dc->FillRect(&client, &m_faceBrush);
}

LRESULT Conformer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Nothing is erased, because WM_PAINT covers the background itself; erasing first would
    // flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        // The brush is as large as the client area was. Kept after the panel grows, its pattern
        // would start over past the old edge.
        m_faceBrush.DeleteObject();
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_CTLCOLORBTN: {
        // Check boxes stand on the panel's picture: each fills its box with the panel's skin,
        // lined up with the place where it stands, not with a colour of its own.
        HWND control = reinterpret_cast<HWND>(lParam);
        // A control may ask for its brush before the panel has painted for the first time.
        if (!m_background.IsEmpty() && !m_faceBrush.GetSafeHandle())
            MakeSkinBrush(this, m_background, m_faceBrush, m_faceColour);
        if (!m_faceBrush.GetSafeHandle() || !::IsWindow(control))
            return CWnd::WindowProc(message, wParam, lParam);
        // For a control at (40, 100) in the panel the brush origin becomes (-40, -100), so that
        // the control's top left pixel shows the skin's pixel at (40, 100).
        POINT at = {0, 0};
        ::ClientToScreen(control, &at);
        ScreenToClient(&at);
        ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        ::SetBrushOrgEx(reinterpret_cast<HDC>(wParam), -at.x, -at.y, NULL);
        // The panel keeps ownership of the brush; it stays valid until the skin or the size
        // changes.
        return reinterpret_cast<LRESULT>(m_faceBrush.GetSafeHandle());
    }
    case WM_PAINT: {
        CPaintDC dc(this);
        PaintBackground(&dc);
        PaintOver(&dc);
        return 0;
    }
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void Conformer::Activate(bool show) {
    m_bActive = show;
    if (GetSafeHwnd()) {
        ShowWindow(show ? SW_SHOW : SW_HIDE);
        EnableWindow(show);
    }
    if (!show) {
        SetTitleBarText(CString());
        return;
    }
    Movie* movie = Movie::GetCurrent();
    Player* player = GetPlayer();
    if (movie && player && movie->GetPlayee())
        player->SetPlayee(movie->GetPlayee());
}

// Make looks pressed while making and pause while paused; in other states both are up. The handle
// tests allow calls before the buttons are created.
void Conformer::SetState(int state) {
    m_nState = state;
    if (m_make.GetSafeHwnd())
        m_make.SetCheck(state == stateMaking);
    if (m_pause.GetSafeHwnd())
        m_pause.SetCheck(state == statePaused);
}

void Conformer::SetTitleBarText(const CString& text) {
    g_titleBarText = text;
    if (MovieWnd* wnd = GetMovieWnd())
        if (MovieTitleBar* bar = wnd->GetTitleBar())
            if (bar->GetSafeHwnd()) {
                bar->SetWindowText(text);
                bar->Invalidate();
            }
}

// Not the make-movie window itself: a disabled parent would take no clicks for the panel on it.
void Conformer::EnableMovieWindows(BOOL enable, BOOL topBar) {
    // Windows that do not exist are skipped. With topBar FALSE the top bar keeps the state it has,
    // whichever way enable goes.
    CWnd* windows[] = {GetMovieWnd(), GetMovieMakerWnd() ? GetConformerWindow() : NULL,
                       topBar ? static_cast<CWnd*>(GetTopBar()) : NULL};
    for (CWnd* window : windows)
        if (window && window->GetSafeHwnd())
            window->EnableWindow(enable);
}

BOOL Conformer::PreTranslateMessage(MSG* msg) {
    // Esc cancels only during a run, and only when the key was meant for the panel or a control on
    // it; otherwise it goes the usual way.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && m_nState != stateIdle && GetSafeHwnd() &&
        (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
        OnCancel();
        return TRUE;
    }
    // As in a dialog, a control of the panel that asks for every key (the name field) has them
    // before the main window, whose keys would take its Enter, Home, End and Delete.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && GetSafeHwnd() && ::IsChild(m_hWnd, msg->hwnd) &&
        (::SendMessageA(msg->hwnd, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(msg)) & DLGC_WANTALLKEYS)) {
        CWnd::PreTranslateMessage(msg);  // the tool tips see the key
        ::TranslateMessage(msg);
        ::DispatchMessageA(msg);
        // The message has been dispatched here, so TRUE keeps the message loop from dispatching it
        // a second time.
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

void Conformer::FocusStop() {
    if (!m_stop.GetSafeHwnd() || !m_stop.IsWindowEnabled() || !IsWindowVisible())
        return;
    CWnd* focus = GetFocus();
    // The keyboard moves only when it is outside the panel or on a disabled control, such as a
    // button switched off as the run began. An enabled control of the panel keeps it.
    if (!focus || !(focus == this || IsChild(focus)) || !focus->IsWindowEnabled())
        m_stop.SetFocus();
}

// The stop button, disabled at the end of the run, took the keyboard with it.
void Conformer::FocusMake() {
    if (GetSafeHwnd() && IsWindowVisible() && !GetFocus() && m_make.GetSafeHwnd() && m_make.IsWindowEnabled())
        m_make.SetFocus();
}

// TRUE tells the caller to give up; having no current movie counts as an empty one.
BOOL Conformer::RefuseEmptyMovie() {
    Movie* movie = Movie::GetCurrent();
    if (movie && movie->GetLength() > 0)
        return FALSE;
    LogMessage("Conformer: the movie is empty, nothing is made\n");
    ShowMessageBox(LoadResString(kEmptyMovie), CString(), MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
}

void Conformer::ShowMoviePosition(Timecode position) {
    if (!Movie::GetCurrent())
        return;
    // A command takes the keyboard to the main view; the run's seek leaves it where it was (the
    // panel's stop button), so that Esc still reaches the panel and stops the run.
    const HWND focus = ::GetFocus();
    SeekCommand(position, SeekCommand::kindMovie).Execute(FALSE);
    if (MovieWnd* wnd = GetMovieWnd())
        if (MovieView* view = wnd->GetView())
            view->EnsureVisible(position, true);
    // The former window gets the keyboard back only if it still exists and can be seen and used.
    if (focus && ::GetFocus() != focus && ::IsWindow(focus) && ::IsWindowVisible(focus) && ::IsWindowEnabled(focus))
        ::SetFocus(focus);
}

// ---- rendering sound before a run --------------------------------------------------------------

BOOL Conformer::NeedsAudioRender(Clip* clip) {
    // This also changes the clip: a name whose file has gone is cleared before TRUE is returned. A
    // clip whose file exists needs no rendering, and that is how the search moves past finished
    // clips.
    const int type = clip ? clip->GetAssetType() : 0;
    if (!((type == Asset::typeCd && m_bCd) || (type == Asset::typeMidi && m_bMidi)))
        return FALSE;
    const CString name = clip->GetMediaFileName();
    if (FileExists(name))
        return FALSE;
    if (!name.IsEmpty())
        clip->SetMediaFileName(CString());
    return TRUE;
}

void Conformer::Prepare(ClipList* list, Timecode start, Timecode end, bool cd, bool midi) {
    m_clipList = list;
    m_movieStart = start;
    // An end of 0 means the end of the list. From 100 in a list of 1000 frames the length is 900.
    m_movieEnd = (end.GetValue() == 0 && list) ? list->GetLength() : end;
    m_movieLength = m_movieEnd - m_movieStart;
    m_bCd = cd;
    m_bMidi = midi;
    m_nFramesRendered = 0;
    m_nTotalToRender = 0;
    if (list)
        for (POSITION pos = list->GetClips().GetHeadPosition(); pos;) {
            Clip* clip = list->GetClips().GetNext(pos);
            // Only clips lying wholly within the stretch count. FindClipToRender uses the same
            // test, and the two must agree or the progress range will not match the work done.
            if (clip->GetStart() >= m_movieStart && clip->GetEnd() <= m_movieEnd && NeedsAudioRender(clip))
                m_nTotalToRender += clip->GetDuration().GetValue();
        }
    Player* player = GetPlayer();
    if (!player)
        return;
    if (m_nTotalToRender)
        player->Activate(FALSE);
    // One bar covers the rendering and the run: 900 frames of movie with 250 frames of sound to
    // render give a range of 0 to 1150.
    player->SetMovieProgressRange(0, m_movieLength.GetValue() + m_nTotalToRender);
    player->SetMovieProgress(0);
    player->SetClipProgressRange(0, 100);
    player->SetClipProgress(0);
    player->ShowControls(8);
}

// The search starts at the head each time and keeps no place of its own; it relies on finished
// clips no longer passing NeedsAudioRender.
Clip* Conformer::FindClipToRender() {
    if (!m_clipList)
        return NULL;
    for (POSITION pos = m_clipList->GetClips().GetHeadPosition(); pos;) {
        Clip* clip = m_clipList->GetClips().GetNext(pos);
        if (clip->GetStart() >= m_movieStart && clip->GetEnd() <= m_movieEnd && NeedsAudioRender(clip))
            return clip;
    }
    return NULL;
}

// Each call does one step and returns 1 while it wants to be called again. It returns 0 when no
// clip is left, and also when the disc check fails or a recording cannot start.
int Conformer::RenderNextAudio() {
    Player* player = GetPlayer();
    if (m_pRecorder && m_renderClip && m_pRecorder->Poll()) {
        const Timecode position = m_pRecorder->GetPosition();
        if (player) {
            // With 200 frames already rendered and the recorder at 30, the movie bar shows 230 and
            // the clip bar 30.
            player->SetMovieProgress(position.GetValue() + m_nFramesRendered);
            player->SetClipProgressRange(0, m_renderClip->GetDuration().GetValue());
            player->SetClipProgress(position.GetValue());
            player->SetPosition(m_renderClip->GetStart() + position);
        }
        return 1;
    }
    if (m_renderClip) {
        // The recorder has finished this clip. The file becomes its media before the next search,
        // which would otherwise pick the same clip again.
        m_renderClip->SetMediaFileName(m_workingFile);
        m_nFramesRendered += m_renderClip->GetDuration().GetValue();
        m_renderClip = NULL;
        SetTitleBarText(CString());
    }
    Clip* clip = FindClipToRender();
    if (!clip) {
        m_pRecorder.reset();
        m_renderClip = NULL;
        if (m_nFramesRendered && player) {
            player->Invalidate();
            player->SetPosition(0);
        }
        return 0;
    }
    if (clip->GetAssetType() == Asset::typeCd && !CheckCdDisc(clip)) {
        OnCancel();
        return 0;
    }
    AssetManager* assets = AssetManager::Get();
    m_workingFile = assets ? assets->MakeUniqueName(LoadResString(50204)) : CString();
    // One recorder serves all clips of the rendering and is released when none is left.
    if (!m_pRecorder)
        m_pRecorder = MakeClipSoundRecorder();
    if (!m_pRecorder || m_workingFile.IsEmpty() ||
        !m_pRecorder->Record(clip, m_workingFile, reinterpret_cast<const WAVEFORMATEX*>(&m_format.GetWaveFormat())))
        return 0;
    // The clip is noted only once recording has begun; noted earlier, a failed start would look
    // like a finished clip on the next call.
    m_renderClip = clip;
    CString title;
    title.Format(LoadResString(kRenderingTitle), static_cast<LPCTSTR>(clip->GetTitle()));
    SetTitleBarText(title);
    return 1;
}

// The clip is forgotten without being given the working file, so a recording broken off halfway
// does not become its sound. Calling this when nothing is being recorded does no harm.
void Conformer::StopAudioRender() {
    if (m_pRecorder)
        m_pRecorder->Stop();
    m_pRecorder.reset();
    m_renderClip = NULL;
}

void Conformer::EndProgress() {
    // Without the list FindClipToRender finds nothing until the next Prepare.
    m_clipList = NULL;
    if (Player* player = GetPlayer())
        player->ShowControls(7);
}
