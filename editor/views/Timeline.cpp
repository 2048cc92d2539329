/*
 * Shows the movie as five horizontal tracks under a ruler and converts between frames and pixels
 * through one visible range, m_start and m_span. SetTimeRange changes both values and SetStart,
 * ScrollToTime and AutoScroll only the start; each then passes the range on to the ruler, the
 * slider and the scrubber and has the tracks repainted. CreateView has to run first, since it
 * makes the child windows that the rest works on. Scroll buttons, selection bands and trim keys
 * act through command objects, while selections are worked out by a SelectionMap and handed to
 * ApplySelection. UpdateTracks does the actual drawing, in a fixed order.
 */
#include "views/Timeline.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "audio/WaveformBuilder.h"
#include "media/Playee.h"
#include "media/Player.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "model/MovieNextPageCommand.h"
#include "model/MoviePrevPageCommand.h"
#include "model/MovieSelectViaTrackerRectCommand.h"
#include "model/OverlapTrimCommand.h"
#include "model/TrimEndCommand.h"
#include "model/TrimStartCommand.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "views/GraphicTrack.h"
#include "views/MovieWnd.h"
#include "views/MusicTrack.h"
#include "views/PrimaryAudioTrack.h"
#include "views/Ruler.h"
#include "views/ScrollTimelineCommand.h"
#include "views/SelectionMap.h"
#include "views/SoundEffectTrack.h"
#include "views/Toolbox.h"
#include "views/VideoTrack.h"

namespace {

// kSaturation bounds the pixel positions TimeToX returns, in both directions. kPrimaryAudio is the
// track index that the clip loops below leave out.
enum { kSaturation = 16000, kPrimaryAudio = 2 };

// A floating result as an int, truncated toward zero; values no int holds saturate, and a
// result that is not a number (a range loaded with a zero span) counts as 0.
int Truncate(double value) {
    // This test has to come first: a NaN compares false with everything, so it would slip past
    // both limits and reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // Casting a double that no int can hold is undefined in C++, so both ends are caught before
    // the cast.
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// Length of the current movie, or 0 when none is open; callers treat both cases alike, as an empty
// movie.
Timecode MovieLength() {
    Movie* movie = Movie::GetCurrent();
    return movie ? movie->GetLength() : Timecode(0);
}

ScreenLayout* Layout() { return GetScreenLayout(); }

// Takes the getter as a member pointer, so that a rectangle can be asked for before a layout
// exists; the answer is then an empty rectangle instead of a call through NULL.
CRect LayoutRect(const RECT* (ScreenLayout::*get)() const) {
    ScreenLayout* layout = Layout();
    return layout ? CRect(*(layout->*get)()) : CRect(0, 0, 0, 0);
}

// Indexed by the same skin constants as m_skin, so an entry may only move together with its
// constant. A NULL entry has no resource and is skipped when the skins are loaded.
const char* const kSkinNames[Timeline::skinCount] = {
    "TIMELINE_BGD_LEFT",        "MOVIE_BGD_LEFT_MARGIN",    NULL,
    "TIMELINE_BGD_BOTTOM_LEFT", "TIMELINE_BGD_RIGHT",       "MOVIE_BGD_RIGHT_MARGIN",
    "TIMELINE_BGD_BOTTOM_RIGHT", "TIMELINE_BGD_BOTTOM",     "TIMELINE_TRACK_BGD",
    "TIMELINE_TRACK_SEPARATOR", "TIMELINE_TRACK_VIDEO_ICON", "TIMELINE_TRACK_TITLE_ICON",
    "TIMELINE_TRACK_SOUND_EFFECT_ICON", "TIMELINE_TRACK_MUSIC_ICON",
};

// The hot spots' ids in member order, with the layout rectangle each sits in.
struct HotSpot {
    // Serves twice: it is the button's control id and also the id of the string OnToolTipNeedText
    // loads as its tip.
    UINT id;
    const RECT* (ScreenLayout::*rect)() const;
};
const HotSpot kHotSpots[5] = {
    {1713, &ScreenLayout::GetTimelineHotSpotRect},
    {1715, &ScreenLayout::GetTimelineControl1715Rect},
    {1714, &ScreenLayout::GetTimelineControl1714Rect},
    {1716, &ScreenLayout::GetTimelineControl1716Rect},
    {1717, &ScreenLayout::GetTimelineRect7},
};

// Each track index with its layout rectangle.
const RECT* (ScreenLayout::*const kTrackRects[5])() const = {
    &ScreenLayout::GetTimelineVideoTrackRect,        &ScreenLayout::GetTimelineGraphicTrackRect,
    &ScreenLayout::GetTimelinePrimaryAudioTrackRect, &ScreenLayout::GetTimelineSoundEffectTrackRect,
    &ScreenLayout::GetTimelineMusicTrackRect,
};

}  // namespace

BEGIN_MESSAGE_MAP(Timeline, MovieView)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_MESSAGE(WM_RANGE_POSITION, Timeline::OnSliderMessage)
    ON_MESSAGE(WM_STEP_BUTTON, Timeline::OnStepButtonMessage)
    ON_MESSAGE(WM_SLIDER_PAGE, Timeline::OnSliderPageMessage)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, Timeline::OnToolTipNeedText)
    ON_COMMAND_RANGE(32842, 32847, Timeline::OnKeyTrim)
    ON_COMMAND(Timeline::idCancelDrag, Timeline::OnCancelDragCommand)
END_MESSAGE_MAP()

Timeline::Timeline() : m_ruler(new Ruler) {
    // The primary audio row is given 0, the same as the video row, while the other three get their
    // own position in m_tracks. The index in m_tracks and the number a track is made with
    // therefore differ for that row.
    m_tracks[0].reset(new VideoTrack(0));
    m_tracks[1].reset(new GraphicTrack(1));
    m_tracks[2].reset(new PrimaryAudioTrack(0));
    m_tracks[3].reset(new SoundEffectTrack(3));
    m_tracks[4].reset(new MusicTrack(4));
}

Timeline::~Timeline() {
    // The builder's worker goes first: it must not work for tracks that are being destroyed.
    m_waveformBuilder.reset();
    // The children's windows go before the view's own, because destroying a parent window destroys
    // its children as well, and the track objects would be gone by then.
    for (auto& track : m_tracks) {
        if (track && track->GetSafeHwnd())
            track->DestroyWindow();
        track.reset();
    }
    if (m_ruler && m_ruler->GetSafeHwnd())
        m_ruler->DestroyWindow();
    m_ruler.reset();
    if (GetSafeHwnd())
        DestroyWindow();
}

// ---- the window ---------------------------------------------------------------------------------

BOOL Timeline::CreateView(CWnd* parent) {
    // The window is created without WS_VISIBLE, so it stays hidden until somebody shows it. It is
    // no dialog and gets no WM_INITDIALOG, which is why OnInitDialog is called directly.
    CRect place = LayoutRect(&ScreenLayout::GetSnapshotViewRect);
    // Without clip-children: the hot spots over the track icons paint nothing of their own, so
    // the icons the window paints under them show through.
    if (!CreateEx(0, ViewClass(), "Timeline", WS_CHILD, place, parent, 824))
        return FALSE;
    return OnInitDialog();
}

BOOL Timeline::OnInitDialog() {
    SetWindowText("Timeline");
    EnableToolTips(TRUE);
    ScreenLayout* layout = Layout();
    if (layout)
        MoveWindow(layout->GetSnapshotViewRect(), FALSE);

    // Must run before the panel is made, because the panel takes its size and its colour table
    // from the loaded left skin.
    for (int i = 0; i < skinCount; i++)
        if (kSkinNames[i])
            m_skin[i].LoadResource(kSkinNames[i]);
    // An empty 8-bit image of the left skin's size. The absolute value is needed because a
    // bitmap's height may be negative to mark its row order. BuildPanelBitmap fills it on each
    // paint.
    m_skin[skinPanel].Create(m_skin[skinLeft].Width(), std::abs(m_skin[skinLeft].Height()), 8);
    m_skin[skinPanel].CopyColorTable(m_skin[skinLeft]);
    m_scrubberHead.LoadResource("TIMELINE_SCRUBBER_HEAD");
    m_scrubberTail.LoadResource("TIMELINE_SCRUBBER_TAIL");

    m_ruler->Create(NULL, "Ruler", WS_CHILD | WS_VISIBLE, LayoutRect(&ScreenLayout::GetTimelineRect1), this, 0);
    m_ruler->Initialize(m_start, m_span);

    // Static, so the window class is registered once and shared by the five tracks. CS_DBLCLKS is
    // what lets them receive double clicks at all.
    static CString trackClass;
    if (trackClass.IsEmpty())
        trackClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, NULL, NULL, NULL);
    const char* const names[5] = {"Video Track", "Graphic Track", "Audio Track", "Sound Effect Track",
                                  "Music Track"};
    // Created in the order video, primary audio, graphic, sound effects, music.
    for (int i : {0, 2, 1, 3, 4}) {
        m_tracks[i]->Create(trackClass, names[i], WS_CHILD | WS_VISIBLE, LayoutRect(kTrackRects[i]), this, 0);
        // Video and primary audio are linked in both directions, so that each trimmer knows the
        // other track. This waits for index 2 because only then have both windows been created.
        if (i == 2) {
            m_tracks[0]->GetTrimmer()->SetLinkedTrack(m_tracks[2].get());
            m_tracks[2]->GetTrimmer()->SetLinkedTrack(m_tracks[0].get());
        }
    }

    const DWORD buttonStyle = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    m_stepRight.Create("TIMELINE_SCROLL_RIGHT_", buttonStyle, LayoutRect(&ScreenLayout::GetTimelineControl1708Rect),
                       this, idStepRight);
    m_stepLeft.Create("TIMELINE_SCROLL_LEFT_", buttonStyle, LayoutRect(&ScreenLayout::GetTimelineControl1709Rect),
                      this, idStepLeft);
    for (StepButton* button : {&m_stepRight, &m_stepLeft}) {
        button->Initialize(1, DibButton::kindNamed);
        button->SetInterval(kAutoScrollInterval);
    }
    CRect sliderRect = LayoutRect(&ScreenLayout::GetTimelineControl1710Rect);
    m_slider.Create(NULL, "", WS_CHILD | WS_VISIBLE, sliderRect, this, idSlider);
    CRect channel(0, 0, sliderRect.Width(), sliderRect.Height());
    m_slider.Initialize("TIMELINE_SCROLL_BGD", "TIMELINE_SCROLL_THUMB", TRUE, TRUE, TRUE, &channel);
    // Created with empty rectangles; PlaceChildren, called below, gives the hot spots their real
    // places.
    for (int i = 0; i < 5; i++)
        m_hotSpots[i].Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 0, 0), this, kHotSpots[i].id);

    // The range is taken as it stands, without clamping it to the movie. PlaceChildren follows,
    // once every child it moves and shows exists.
    SetTimeRange(0, kInitialSpan, FALSE);
    PlaceChildren();
    m_waveformBuilder = std::make_unique<WaveformBuilder>();
    return TRUE;
}

// Puts the children where the current layout wants them and shows them. It runs at creation and
// again from RecalcLayout, so each window is tested before use, and without a layout or a window
// of its own the view leaves everything alone.
void Timeline::PlaceChildren() {
    ScreenLayout* layout = Layout();
    if (!layout || !GetSafeHwnd())
        return;
    if (m_ruler->GetSafeHwnd())
        m_ruler->MoveWindow(layout->GetTimelineRect1());
    for (int i = 0; i < 5; i++)
        if (m_tracks[i]->GetSafeHwnd())
            m_tracks[i]->MoveWindow((layout->*kTrackRects[i])());
    // The step buttons keep their size: only their corners move.
    auto moveTo = [](CWnd& wnd, const RECT* place) {
        if (!wnd.GetSafeHwnd())
            return;
        CRect now;
        wnd.GetWindowRect(&now);
        // SWP_NOSIZE makes Windows ignore the two zeros given as width and height, and
        // SWP_NOZORDER the NULL in front.
        wnd.SetWindowPos(NULL, place->left, place->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    };
    moveTo(m_stepLeft, layout->GetTimelineControl1709Rect());
    moveTo(m_stepRight, layout->GetTimelineControl1708Rect());
    if (m_slider.GetSafeHwnd())
        m_slider.MoveWindow(layout->GetTimelineControl1710Rect());
    for (int i = 0; i < 5; i++)
        if (m_hotSpots[i].GetSafeHwnd())
            m_hotSpots[i].Place(*(layout->*kHotSpots[i].rect)(), NULL);
    CWnd* children[] = {m_ruler.get(), &m_stepLeft, &m_stepRight, &m_slider};
    for (CWnd* child : children)
        if (child->GetSafeHwnd())
            child->ShowWindow(SW_SHOW);
    for (auto& track : m_tracks)
        if (track->GetSafeHwnd())
            track->ShowWindow(SW_SHOW);
}

// ---- tracks and the mapping ---------------------------------------------------------------------

Track* Timeline::GetTrack(int index) const {
    if (index < 0 || index > 4)
        return NULL;
    return m_tracks[index].get();
}

CRect Timeline::GetTrackArea() const {
    // The video track stands for all five here: its client width is the scale of every conversion
    // between time and pixels. Before its window exists the layout's rectangle is used, moved to
    // 0,0 to match a client rectangle.
    Track* video = m_tracks[0].get();
    CRect area(0, 0, 0, 0);
    if (video && video->GetSafeHwnd()) {
        video->GetClientRect(&area);
    } else {
        CRect place = LayoutRect(&ScreenLayout::GetTimelineVideoTrackRect);
        area.SetRect(0, 0, place.Width(), place.Height());
    }
    return area;
}

int Timeline::TimeToX(Timecode t) const {
    CRect area = GetTrackArea();
    // Linear mapping of the range onto the track's width. With a start of 0, a span of 1800 and a
    // width of 600, frame 900 gives x = 900 * 600 / 1800 = 300. The result counts from the track's
    // left edge, not from the view's.
    double x = (static_cast<double>(t.GetValue()) - m_start) * area.Width() / m_span;
    if (std::isnan(x))
        x = 0;
    // Clamping happens while the value is still a double, since a time far outside a short span
    // could exceed what an int holds. An infinite result from a zero span ends at the limit too.
    x = std::clamp(x, -static_cast<double>(kSaturation), static_cast<double>(kSaturation));
    return static_cast<int>(x + 0.5);
}

Timecode Timeline::XToTime(int x) const {
    CRect area = GetTrackArea();
    // Positions left or right of the track count as its edges. The inner max keeps the upper bound
    // from falling below the lower one, which std::clamp does not allow.
    return XToTimeUnclamped(std::clamp(x, static_cast<int>(area.left), std::max(area.left, area.right)));
}

// For positions that may lie outside the track: with a start of 0, a span of 1800 and a width of
// 600 each pixel is 3 frames, so x = -10 gives -30. Callers must be ready for negative times. A
// track without width gives the start of the range.
Timecode Timeline::XToTimeUnclamped(int x) const {
    CRect area = GetTrackArea();
    if (area.Width() <= 0)
        return Truncate(m_start);
    return Truncate(m_start + x * m_span / area.Width());
}

int Timeline::DurationToPixels(int frames) const {
    CRect area = GetTrackArea();
    // Rounds to the nearest pixel: 100 frames at a span of 1800 and a width of 600 are 33.3, so
    // 33. Unlike TimeToX it ignores the start and is not held to kSaturation.
    return Truncate(area.Width() * static_cast<double>(frames) / m_span + 0.5);
}

// ---- the range ----------------------------------------------------------------------------------

double Timeline::GetScrollExtent() const {
    // How far the timeline can be scrolled, in frames. A movie of 1000 frames gives 2000, or 20000
    // while IsShortMovie holds. An empty movie would give 0, which GetSliderState divides by, so
    // 7200 takes its place.
    double length = MovieLength().GetValue();
    double extent = IsShortMovie() ? 20 * length : 2 * length;
    return extent == 0 ? 7200.0 : extent;
}

bool Timeline::IsShortMovie() const {
    // Depends on the scroll position as well as the length: the same movie stops being short as
    // soon as m_start leaves 0, and GetScrollExtent then drops from 20 to 2 times the length.
    return m_start == 0 && MovieLength().GetValue() <= m_span / 2;
}

double Timeline::GetScrollStep(bool fast) const {
    // One hundredth of the span, or two when fast, so scrolling feels alike at each zoom: a span
    // of 1800 gives 18 or 36 frames. Half a frame or less is raised to a whole one, as with a span
    // of 40, where the slow step would be 0.4.
    double s = m_span * 0.01;
    if (fast)
        s *= 2;
    return s > 0.5 ? s : 1.0;
}

bool Timeline::IsTimeVisible(Timecode t) const {
    // The range is half open: its first frame is visible, the frame at m_start + m_span is not. In
    // an empty movie no time is visible, not even 0.
    double v = t.GetValue();
    return m_start <= v && v < m_start + m_span && MovieLength() > 0;
}

void Timeline::SetTimeRange(double start, double span, BOOL clamp) {
    // Stored before clamping because GetScrollExtent, through IsShortMovie, reads m_start. m_span
    // still holds the previous span at that moment.
    m_start = start;
    if (clamp) {
        if (span < static_cast<double>(kMinimumSpan)) {
            span = kMinimumSpan;
        } else {
            double extent = GetScrollExtent();
            // A start past the extent (paging may go there) would leave no span at all: the
            // range keeps its least span instead.
            if (span + start > extent)
                span = std::max(extent - start, static_cast<double>(kMinimumSpan));
        }
    }
    m_span = span;
    if (clamp && start < 0)
        start = 0;
    m_start = start;
    m_ruler->SetRange(m_start, m_span);
    UpdateSlider();
    SetScrubberPosition(-1);
    UpdateAll();
    CRect area = GetTrackArea();
    int x0 = std::clamp(static_cast<int>(area.left), 0, std::max(0, static_cast<int>(area.right)));
    int origin = area.Width() > 0 ? Truncate(m_start + x0 * m_span / area.Width()) : Truncate(m_start);
    // kNearPixels expressed in frames at the present zoom, so it has to be worked out anew when
    // the span changes. Plain scrolling keeps the span and does without this step.
    m_nearDistance = XToTime(kNearPixels) - origin;
}

void Timeline::FollowStart() {
    // The common tail of every change that moves m_start and keeps m_span. Whoever sets m_start
    // must call it, or ruler, slider and scrubber go on showing the old range.
    m_ruler->SetRange(m_start, m_span);
    UpdateSlider();
    SetScrubberPosition(-1);
    UpdateAll();
}

void Timeline::SetStart(double start) {
    m_start = start;
    FollowStart();
}

void Timeline::ScrollToTime(Timecode t) {
    // Does nothing while the time is already in view, so the picture does not jump. Otherwise the
    // time becomes the left edge of the range, and a negative one is taken as 0.
    double v = t.GetValue();
    if (v >= m_start && v < m_start + m_span)
        return;
    m_start = std::max(t.GetValue(), 0);
    FollowStart();
}

Timeline::SliderState Timeline::GetSliderState() const {
    SliderState state;
    // A short movie has nothing worth scrolling, so the thumb fills the whole channel.
    if (IsShortMovie()) {
        state.minimum = 0;
        state.maximum = 1;
        state.thumb = 1.0;
    } else {
        double extent = GetScrollExtent();
        state.minimum = 0;
        // The slider's position is the start of the range, so its maximum is the last start that
        // still shows a full span. With an extent of 2000 and a span of 1500 that is 500, and the
        // thumb takes 1500 / 2000 = 0.75 of the channel.
        state.maximum = Truncate(extent - m_span);
        state.thumb = m_span / extent;
    }
    state.position = Truncate(m_start);
    return state;
}

void Timeline::UpdateSlider() {
    if (!m_slider.GetSafeHwnd())
        return;
    SliderState state = GetSliderState();
    m_slider.SetRange(state.minimum, state.maximum);
    m_slider.SetThumbSize(state.thumb);
    m_slider.SetPos(state.position);
    m_slider.Invalidate(FALSE);
}

bool Timeline::AutoScroll(int x) {
    // Scrolls while something is dragged near a track edge. Two bands lie at each edge: with a
    // zone of 12, a distance below 6 pixels scrolls at the fast step and one from 6 to 11 at the
    // slow step. The distance is absolute, so a point just outside the edge counts as well.
    CRect area = GetTrackArea();
    ScreenLayout* layout = Layout();
    const int zone = layout ? layout->GetTrackValue1() : 12;
    const int dl = std::abs(x - area.left), dr = std::abs(x - area.right);
    double start = m_start;
    if (dl < zone / 2)
        start = m_start - GetScrollStep(true);
    else if (dr < zone / 2)
        start = m_start + GetScrollStep(true);
    else if (dl < zone)
        start = m_start - GetScrollStep(false);
    else if (dr < zone)
        start = m_start + GetScrollStep(false);
    // A step that would pass the movie's start is refused, not shortened: from a start of 10, a
    // step of 18 leaves the range where it is. The caller learns from false that nothing moved.
    if (start == m_start || start < 0)
        return false;
    // The markers were placed in pixels of the old range, so they are taken off before the tracks
    // move beneath them.
    for (auto& track : m_tracks)
        track->HideInsertMarker();
    m_start = start;
    FollowStart();
    return true;
}

void Timeline::StepLeft() {
    if (m_start > 0)
        ScrollTimelineCommand(m_start - GetScrollStep(false)).Execute(TRUE);
}

void Timeline::StepRight() {
    if (!IsShortMovie() && m_start + m_span < GetScrollExtent())
        ScrollTimelineCommand(m_start + GetScrollStep(false)).Execute(TRUE);
}

// Asks only whether something lies beyond the visible end. PageDown then moves a full span without
// clamping: with a movie of 1000 frames and a span of 1800, a start of 0 goes to 1800, although
// the extent is 2000.
bool Timeline::CanPageDown() { return m_start + m_span < GetScrollExtent(); }

bool Timeline::CanPageUp() { return m_start > 0; }

void Timeline::PageDown() { SetStart(m_start + m_span); }

// Stops at 0, so the last page back may be shorter than a span.
void Timeline::PageUp() { SetStart(std::max(m_start - m_span, 0.0)); }

// ---- redrawing ----------------------------------------------------------------------------------

void Timeline::UpdateAll() {
    MovieView::UpdateAll();
    for (auto& track : m_tracks)
        if (track->GetSafeHwnd())
            track->Invalidate(TRUE);
    UpdateSlider();
}

void Timeline::RedrawChangedClips(bool commit) {
    MovieView::RedrawChangedClips(commit);
    // The primary audio row is left out here. The slider is refreshed as well, because an edit can
    // change the movie's length and with it the scroll extent.
    for (int i = 0; i < 5; i++)
        if (i != kPrimaryAudio)
            m_tracks[i]->RedrawChangedClips(commit ? TRUE : FALSE);
    UpdateSlider();
}

void Timeline::RecalcLayout() {
    // The ruler's image follows the layout's size; Initialize ends with the range.
    m_ruler->Initialize(m_start, m_span);
    // The tracks' offscreen images were made for the old layout and would no longer fit the
    // windows PlaceChildren is about to resize.
    for (auto& track : m_tracks)
        track->DropOffscreenImage();
    PlaceChildren();
}

// ---- messages -----------------------------------------------------------------------------------

LRESULT Timeline::OnSliderMessage(WPARAM, LPARAM position) {
    double start = static_cast<double>(static_cast<int>(position));
    // A report of the position already shown is dropped, so no command is run for a scroll that
    // changes nothing.
    if (start != m_start)
        ScrollTimelineCommand(start).Execute(TRUE);
    return 0;
}

LRESULT Timeline::OnStepButtonMessage(WPARAM id, LPARAM) {
    if (id == idStepRight)
        StepRight();
    else if (id == idStepLeft)
        StepLeft();
    return 1;
}

LRESULT Timeline::OnSliderPageMessage(WPARAM forward, LPARAM) {
    if (forward) {
        if (CanPageDown())
            MovieNextPageCommand().Execute(TRUE);
    } else if (CanPageUp()) {
        MoviePrevPageCommand().Execute(TRUE);
    }
    return 1;
}

// ---- the scrubber and painting ------------------------------------------------------------------

void Timeline::SetScrubberPosition(Timecode t) {
    Movie* movie = Movie::GetCurrent();
    // A time of -1 asks for the player's current time, which is how the scrolling methods put the
    // scrubber back after the range has moved.
    if (t == -1)
        t = movie ? movie->GetPlayerTime() : Timecode(0);
    m_scrubberTime = t;
    int mode = 2;
    Player* player = GetPlayer();
    Toolbox* toolbox = GetToolbox(0);
    Playee* moviePlayee = movie ? movie->GetPlayee() : NULL;
    // Mode 2 shows the scrubber and mode 0 hides it. It is hidden while the current tool has the
    // player running something other than the movie, since the player's time then says nothing
    // about the movie.
    if (player && player->GetPlayee() != moviePlayee && toolbox && toolbox->CurrentToolOwnsPlayer())
        mode = 0;
    if (MovieLength() == 0 || m_bTrimming || m_ruler->IsZooming())
        mode = 0;
    // TimeToX counts from the track's edge; adding the ruler's left gives a position in the view,
    // and m_nScrubberX is kept in that form.
    const int x = TimeToX(t) + LayoutRect(&ScreenLayout::GetTimelineRect1).left;
    // Called on each scroll and each new player time, so it ends here when neither visibility nor
    // pixel has changed. m_scrubberTime has been updated by then even so.
    if (mode == m_nScrubberMode && x == m_nScrubberX)
        return;
    m_nScrubberMode = mode;
    m_nScrubberX = x;
    const int headWidth = m_scrubberHead.Width(), tailWidth = m_scrubberTail.Width();
    CRect head(0, 0, headWidth, std::abs(m_scrubberHead.Height()));
    // Centres the head on the scrubber line, one pixel further left: a head 15 wide at x = 100
    // starts at 92. The tail is centred the same way without that pixel and begins where the head
    // ends.
    head.OffsetRect(x - headWidth / 2 - 1, 0);
    CRect tail(0, 0, tailWidth, std::abs(m_scrubberTail.Height()));
    tail.OffsetRect(x - tailWidth / 2, std::abs(m_scrubberHead.Height()));
    // Both rectangles are kept in screen coordinates, so that windows with different origins can
    // use them.
    if (GetSafeHwnd()) {
        ClientToScreen(&head);
        ClientToScreen(&tail);
    }
    m_headRect = head;
    m_tailRect = tail;
    m_ruler->SetScrubberMode(mode != 0 ? 2 : 0);
    for (auto& track : m_tracks)
        track->SetScrubberState(mode == 2 ? 2 : 0);
}

bool Timeline::HitScrubberHead(int x, int) const {
    // The x passed in counts from the ruler's left edge, so that edge is added before comparing
    // with m_nScrubberX, which counts from the view's. The right end is not part of the head.
    const int left = LayoutRect(&ScreenLayout::GetTimelineRect1).left;
    const int half = m_scrubberHead.Width() / 2;
    return m_nScrubberX - half <= x + left && x + left < m_nScrubberX + half;
}

bool Timeline::UpdateTracks() {
    // UpdateWindow runs the paint handlers before it returns, and these may lead back here. The
    // flag turns such a nested call away with false; being static, it covers all Timeline objects
    // together.
    static bool updating = false;
    if (updating)
        return false;
    updating = true;
    // Held until the function returns, so the builder's lock covers the queueing and the whole
    // drawing pass.
    CSingleLock lock(m_waveformBuilder ? &m_waveformBuilder->GetLock() : NULL, m_waveformBuilder != nullptr);
    if (m_waveformBuilder)
        m_waveformBuilder->QueueVisibleClips();
    // All offscreen images are rendered before any window is updated, so the paints that follow
    // find them ready.
    for (auto& track : m_tracks)
        track->RenderOffscreen();
    if (m_ruler->GetSafeHwnd())
        m_ruler->UpdateWindow();
    m_ruler->UpdateScrubber();
    for (int i : {0, 2, 1, 3, 4}) {
        if (m_tracks[i]->GetSafeHwnd())
            m_tracks[i]->UpdateWindow();
        // Drawn after the track's own update, because a paint coming later would cover the
        // scrubber.
        m_tracks[i]->DrawScrubber();
    }
    if (GetSafeHwnd())
        UpdateWindow();
    updating = false;
    return true;
}

void Timeline::MarkRange(int x1, int x2, Track* target, int kind) {
    ScreenLayout* layout = Layout();
    // Kinds 0, 1 and 2 choose a colour of the layout; any other value is used as the colour
    // itself, as are those three when there is no layout.
    COLORREF colour = static_cast<COLORREF>(kind);
    if (layout && kind == 0)
        colour = layout->GetTimelineColor1();
    else if (layout && kind == 1)
        colour = layout->GetTimelineColor3();
    else if (layout && kind == 2)
        colour = layout->GetTimelineColor2();
    Track* video = m_tracks[0].get();
    Track* audio = m_tracks[kPrimaryAudio].get();
    for (auto& owned : m_tracks) {
        Track* track = owned.get();
        // Video and primary audio are marked as a pair: whichever of them is the target, both get
        // the colour. The other tracks are still given the range, with -1 in place of a colour.
        bool coloured = track == target || ((target == video || target == audio) && (track == video || track == audio));
        track->ShowInsertMarker(x1, x2, coloured ? colour : static_cast<COLORREF>(-1));
    }
}

void Timeline::ClearMarks() {
    for (auto& track : m_tracks)
        track->HideInsertMarker();
}

void Timeline::InvalidateAudioTrackRange(int x1, int x2) {
    Track* audio = m_tracks[kPrimaryAudio].get();
    if (!audio->GetSafeHwnd())
        return;
    CRect client;
    audio->GetClientRect(&client);
    // The two ends may come in either order. The band spans the full height and is cut to the
    // client area, so a range wholly outside the track causes no repaint.
    CRect band(std::min(x1, x2), client.top, std::max(x1, x2), client.bottom);
    band.IntersectRect(band, client);
    if (!band.IsRectEmpty())
        audio->InvalidateRect(&band, TRUE);
}

void Timeline::BuildPanelBitmap() {
    ScreenLayout* layout = Layout();
    Dib& panel = m_skin[skinPanel];
    if (!layout || panel.IsEmpty() || m_skin[skinLeft].IsEmpty())
        return;
    // Starts from the plain left skin each time, which wipes the icons and lines of the previous
    // layout.
    panel.Copy(m_skin[skinLeft]);
    const int shift = layout->GetTimelineValue1();
    auto icon = [&](int which, const RECT* place) {
        if (m_skin[which].IsEmpty() || ::IsRectEmpty(place))
            return;
        CRect r(*place);
        // The layout gives places in the view, while the panel image begins further right. With a
        // shift of 20, an icon at x = 30 lands at 10 in the panel.
        r.OffsetRect(-shift, 0);
        panel.Copy(m_skin[which], &r);
    };
    icon(skinVideoIcon, layout->GetTimelineHotSpotRect());
    icon(skinTitleIcon, layout->GetTimelineControl1715Rect());
    icon(skinSoundEffectIcon, layout->GetTimelineControl1716Rect());
    icon(skinMusicIcon, layout->GetTimelineRect7());
    if (!m_skin[skinTrackSeparator].IsEmpty())
        for (const RECT* track : {layout->GetTimelinePrimaryAudioTrackRect(), layout->GetTimelineGraphicTrackRect(),
                                  layout->GetTimelineSoundEffectTrackRect(), layout->GetTimelineMusicTrackRect()}) {
            // The line is two pixels high and straddles the track's lower edge: for a bottom of 50
            // it covers rows 49 and 50.
            CRect band(0, track->bottom - 1, panel.Width(), track->bottom + 1);
            panel.Copy(m_skin[skinTrackSeparator], &band);
        }
}

void Timeline::OnPaint() {
    // Constructed before any return, because it is what marks the window as painted; without it
    // Windows would keep sending WM_PAINT when there is no layout.
    CPaintDC dc(this);
    for (auto& track : m_tracks)
        track->HideInsertMarker();
    ScreenLayout* layout = Layout();
    if (!layout)
        return;
    BuildPanelBitmap();
    // Only the top is moved to 0. The left side keeps the layout's value, which the margins at
    // both ends are measured from.
    CRect view(*layout->GetSnapshotViewRect());
    view.OffsetRect(0, -view.top);
    auto draw = [&](int which, const RECT& place) {
        if (!m_skin[which].IsEmpty() && !::IsRectEmpty(&place))
            m_skin[which].Draw(&dc, &place);
    };
    CRect leftMargin(view.left, view.top, layout->GetTimelineValue1(), view.bottom);
    draw(skinLeftMargin, leftMargin);
    draw(skinPanel, *layout->GetTimelineRect2());
    draw(skinBottomLeft, *layout->GetTimelineRect3());
    draw(skinRight, *layout->GetTimelineRect4());
    CRect rightMargin(view.right - layout->GetMovieTitleBarValue1(), view.top, view.right, view.bottom);
    draw(skinRightMargin, rightMargin);
    draw(skinBottomRight, *layout->GetTimelineRect5());
    draw(skinBottom, *layout->GetTimelineRect6());
}

// Reports the background as done, so Windows does not fill it first and cause flicker; OnPaint
// draws the skins over it.
BOOL Timeline::OnEraseBkgnd(CDC*) { return TRUE; }

// Returns the control id of the child under the point, or -1, by which MFC understands that there
// is no tool there.
int Timeline::OnToolHitTest(CPoint point, TOOLINFO* info) const {
    HWND child = ChildTool(point, info);
    return child ? ::GetDlgCtrlID(child) : -1;
}

BOOL Timeline::OnToolTipNeedText(UINT, NMHDR* header, LRESULT* result) {
    Settings* settings = GetSettings();
    auto* info = reinterpret_cast<TOOLTIPTEXTA*>(header);
    // Only tools identified by window handle are handled, since idFrom is read as an HWND below.
    // Returning FALSE lets MFC go on looking for another handler.
    if (!settings || !settings->GetToolTips() || !(info->uFlags & TTF_IDISHWND))
        return FALSE;
    CString text = LoadResString(::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)));
    if (text.IsEmpty()) {
        *result = 0;
        return FALSE;
    }
    lstrcpynA(info->szText, text, 80);  // at most 79 characters and the end
    info->lpszText = info->szText;
    *result = 0;
    return TRUE;
}

// ---- selection ----------------------------------------------------------------------------------

Timecode Timeline::SelectViaKeyboard(int kind, int extend) {
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return -1;
    // The map works out the new selection from the key and the present anchor, and ApplySelection
    // puts it into effect. Without a movie there is no clip list, and -1 is returned.
    SelectionMap map(clips, m_nAnchor, false);
    CDWordArray result;
    int focus = -1, anchor = m_nAnchor;
    map.SelectViaKeyboard(1, 1, kind, extend != 0, result, focus, anchor);
    return ApplySelection(result, focus, anchor);
}

Timecode Timeline::SelectViaMouse(int index, int keyFlags, int preview) {
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return -1;
    SelectionMap map(clips, m_nAnchor, false);
    CDWordArray result;
    int focus = -1, anchor = m_nAnchor;
    map.SelectViaMouseClick(preview != 0, index, keyFlags, result, focus, anchor);
    // During a preview the result is only shown as a highlight. Selection and anchor stay as they
    // are, and -1 tells the caller that no time was chosen.
    if (preview) {
        ShowHighlight(result);
        return -1;
    }
    return ApplySelection(result, focus, anchor);
}

Timecode Timeline::SelectViaTrackerRect(RECT rect, int keyFlags, int preview) {
    CRect band(rect);
    band.NormalizeRect();
    // The band arrives relative to this window and is moved to screen coordinates, because each
    // track compares it with clips in a window of its own.
    if (GetSafeHwnd()) {
        CRect window;
        GetWindowRect(&window);
        band.OffsetRect(window.TopLeft());
    }
    // A preview leaves the work to the tracks, one by one; only the final band gathers clips from
    // all of them into one list for the SelectionMap.
    if (preview) {
        for (int i = 0; i < 5; i++)
            if (i != kPrimaryAudio)
                m_tracks[i]->SelectViaTrackerRect(&band, static_cast<UINT>(keyFlags));
        return -1;
    }
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return -1;
    CDWordArray indices;
    for (int i : {0, 1, 3, 4})
        m_tracks[i]->CollectClipsInRect(&band, &indices);
    SelectionMap map(clips, m_nAnchor, false);
    CDWordArray selection;
    int focus = -1, anchor = 0;
    map.SelectViaIndexList(indices, keyFlags, selection, focus, anchor);
    Timecode result = ApplySelection(selection, focus, anchor);
    // The command's closing redraw then repaints every selected clip.
    clips->ClearHighlights();
    return result;
}

void Timeline::EnsureVisible(Timecode t, bool showClip) {
    // While a trim is under way the view must not scroll, as that would move the edge being
    // dragged away from the pointer.
    if (m_bTrimming)
        return;
    ScrollToTime(t);
    SetScrubberPosition(-1);
    if (!showClip)
        return;
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return;
    Toolbox* toolbox = GetToolbox(0);
    const int type = toolbox ? toolbox->GetCurrentToolType() : 0;
    // Up to three searches, each made only if the one before found nothing: with the current
    // tool's type and 3, the same type with 0, and last without a tool type. The last is skipped
    // when the type was 0 already, as it would repeat the second.
    Clip* clip = clips->FindClipAt(t, -1, type, 3);
    if (!clip)
        clip = clips->FindClipAt(t, -1, type, 0);
    if (!clip && type != 0)
        clip = clips->FindClipAt(t, -1, 0, 0);
    // A clip already highlighted ends the method here, so a selection of several clips that
    // includes it is not reduced to that one.
    if (!clip || clip->IsHighlighted())
        return;
    for (int i = 0; i < 5; i++)
        if (i != kPrimaryAudio)
            m_tracks[i]->ClearHighlight();
    clips->ClearSelection();
    clip->SetHighlighted(TRUE);
    RedrawChangedClips(false);
}

void Timeline::ShowClip(int index) {
    MovieView::ShowClip(index);
    ClipList* clips = Movie::GetCurrentClipList();
    Clip* clip = clips ? clips->GetAt(index) : NULL;
    if (!clip)
        return;
    ScrollToTime(clip->GetStart());
    SetScrubberPosition(-1);
}

void Timeline::OnLButtonDown(UINT flags, CPoint point) {
    // Playback is stopped before the band starts, so the range does not move under the pointer
    // while it is dragged.
    if (Player* player = GetPlayer())
        player->ExecuteStop();
    ClientToScreen(&point);
    TrackerSelect(flags, point);
}

// Windows reports the second press of a quick pair as a double click; without this handler that
// press would start no band.
void Timeline::OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }

void Timeline::TrackerSelect(UINT keyFlags, CPoint screenPoint) {
    // The band is drawn over the track windows while it is dragged.
    const bool hwnd = GetSafeHwnd() != NULL;
    const DWORD clip = hwnd ? (GetStyle() & WS_CLIPCHILDREN) : 0;
    // With WS_CLIPCHILDREN set, drawing in this window would be cut off at the track windows. The
    // style is taken away for the drag and restored at the end only if it was there.
    if (clip)
        ModifyStyle(WS_CLIPCHILDREN, 0);
    MovieViewTracker tracker(static_cast<int>(keyFlags));
    CPoint start = screenPoint;
    if (hwnd) {
        CRect window;
        GetWindowRect(&window);
        start -= window.TopLeft();
        tracker.TrackRubberBand(this, start, TRUE);
    }
    // A press without a drag leaves the tracker's rectangle all zero. It becomes an empty band at
    // the pressed point, so a plain click takes the same way through the command as a drag.
    CRect band(tracker.m_rect);
    if (band.IsRectNull())
        band.SetRect(start.x, start.y, start.x, start.y);
    MovieSelectViaTrackerRectCommand(band, keyFlags).Execute(TRUE);
    if (clip)
        ModifyStyle(0, clip);
}

// ---- editing keys -------------------------------------------------------------------------------

void Timeline::OnKeyTrim(UINT id) {
    // Each pair of ids is one edge moved a frame back and a frame forward: first the clip's start,
    // then its end, then the cut it shares with the next clip.
    switch (id) {
    case 32842: KeyTrim(true, false, -1); break;
    case 32843: KeyTrim(true, false, +1); break;
    case 32844: KeyTrim(false, false, -1); break;
    case 32845: KeyTrim(false, false, +1); break;
    case 32846: KeyTrim(false, true, -1); break;
    case 32847: KeyTrim(false, true, +1); break;
    }
}

void Timeline::KeyTrim(bool startEdge, bool overlap, int delta) {
    ClipList* clips = Movie::GetCurrentClipList();
    // Works on the first selected clip only. With nothing selected a beep is the whole answer.
    Clip* clip = clips ? clips->GetFirstSelected(FALSE) : NULL;
    if (!clip || delta == 0) {
        ::MessageBeep(static_cast<UINT>(-1));
        return;
    }
    if (startEdge && overlap)
        return;
    bool refuse = false;
    if (overlap) {
        Clip* next = clip->GetNext();
        // Moving the cut back needs frames before the next clip's start, and moving it forward
        // needs frames after this clip's end. Without a next clip there is no shared cut to move.
        refuse = !next || (delta < 0 && next->GetStart() <= next->GetMinStart()) ||
                 (delta > 0 && clip->GetEnd() >= clip->GetMaxEnd());
    } else if (startEdge) {
        // Only a move to an earlier frame is tested here; a move to a later one is left to the
        // command's CanDo.
        refuse = delta < 0 && clip->GetStart() <= clip->GetMinStart();
    } else {
        refuse = delta > 0 && clip->GetStart() >= clip->GetLastFrameTime();
    }
    if (refuse) {
        ::MessageBeep(static_cast<UINT>(-1));
        return;
    }
    // The command has the last word: one it refuses is not run, so that no trim can take a clip
    // below one frame or past its source.
    auto run = [](Command&& command) {
        if (command.CanDo())
            command.Execute(TRUE);
    };
    if (startEdge)
        run(TrimStartCommand(clip->GetStart(), delta, clip->GetTrack()));
    else if (overlap)
        run(OverlapTrimCommand(clip->GetEnd(), delta, clip->GetTrack()));
    else
        run(TrimEndCommand(clip->GetEnd(), delta, clip->GetTrack()));
}

void Timeline::OnCancelDrag() {
    if (m_ruler->IsZooming())
        m_ruler->CancelZoom();
    if (m_ruler->IsScrubbing())
        m_ruler->CancelScrub();
    if (m_tracks[0]->IsEditing())
        m_tracks[0]->CancelEditing();
}

Timeline* GetTimeline() {
    // NULL as long as there is no movie window, so callers have to test the result.
    MovieWnd* wnd = GetMovieWnd();
    return wnd ? wnd->GetTimeline() : NULL;
}
