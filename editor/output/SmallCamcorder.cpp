/*
 * Draws a small camcorder for the source deck, with eight command buttons, a position counter, a
 * timecode mark and turning reels. A button press goes through SendSourceCommand to the hardware
 * manager, while Poll reads the deck's status back and redraws only what differs. To tell what
 * differs, members keep the state, counter text, mark and reel image last shown; OnPaint covers
 * the whole panel with the background, so it must reset them before it polls. Poll has to be
 * called again and again, since each call moves the reels one step.
 */
#include "output/SmallCamcorder.h"

#include <cmath>

#include "KestorLock.h"
#include "capture/HardwareManager.h"
#include "model/Timecode.h"
#include "output/Deck.h"
#include "output/IRDeck.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/StringUtil.h"
#include "shell/XDC.h"
#include "shell/ZandorApp.h"

namespace {

// One row for each button, in the order of the ids. The same index serves kButtons, kCommands and
// m_buttons: index 3 is button 1280, which sends command 2 and looks pressed in states 2 and 13.
struct ButtonRow {
    UINT id;
    const RECT* (ScreenLayout::*place)() const;
    int pressed[2];  // states that show it pressed, 0 for none
};

const ButtonRow kButtons[SmallCamcorder::kButtonCount] = {
    {1277, &ScreenLayout::GetSmallCamcorderControl1277Rect, {1, 0}},
    {1278, &ScreenLayout::GetSmallCamcorderControl1278Rect, {3, 23}},
    {1279, &ScreenLayout::GetSmallCamcorderControl1279Rect, {4, 7}},
    {1280, &ScreenLayout::GetSmallCamcorderControl1280Rect, {2, 13}},
    {1281, &ScreenLayout::GetSmallCamcorderControl1281Rect, {5, 6}},
    {1282, &ScreenLayout::GetSmallCamcorderControl1282Rect, {0, 0}},
    {1283, &ScreenLayout::GetSmallCamcorderControl1283Rect, {0, 0}},
    {1284, &ScreenLayout::GetSmallCamcorderControl1284Rect, {21, 0}},
};
const int kCommands[SmallCamcorder::kButtonCount] = {1, 3, 4, 2, 5, 16, 14, 21};

}  // namespace

IMPLEMENT_DYNAMIC(SmallCamcorder, DeckPanel)

BEGIN_MESSAGE_MAP(SmallCamcorder, DeckPanel)
    ON_WM_PAINT()
    ON_COMMAND_RANGE(1277, 1284, SmallCamcorder::OnButton)
END_MESSAGE_MAP()

SmallCamcorder::SmallCamcorder(CWnd* parent) : DeckPanel(IDD, parent) { Create(IDD, parent); }

SmallCamcorder::~SmallCamcorder() { Close(); }

void SmallCamcorder::DoDataExchange(CDataExchange* dx) {
    DeckPanel::DoDataExchange(dx);
    for (int i = 0; i < kButtonCount; i++)
        DDX_Control(dx, kButtons[i].id, m_buttons[i]);
}

// The eight places are written out one by one, so a button added to the table must be added here
// too, or the panel's bounds will not take it in.
CRect SmallCamcorder::LayoutBounds() {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return CRect(0, 0, 0, 0);
    const ScreenLayout& l = *layout;
    return Bounds({l.GetSmallCamcorderRect1(), l.GetSmallCamcorderRect2(), l.GetSmallCamcorderRect3()},
                           {(l.*kButtons[0].place)(), (l.*kButtons[1].place)(), (l.*kButtons[2].place)(),
                            (l.*kButtons[3].place)(), (l.*kButtons[4].place)(), (l.*kButtons[5].place)(),
                            (l.*kButtons[6].place)(), (l.*kButtons[7].place)()});
}

BOOL SmallCamcorder::OnInitDialog() {
    DeckPanel::OnInitDialog();
    SetWindowText("SmallCamcorder");
    EnableToolTips(TRUE);
    TakeBounds(LayoutBounds());
    if (ScreenLayout* layout = GetScreenLayout())
        for (int i = 0; i < kButtonCount; i++) {
            // The row is taken once: the sanitizer build's compiler loses the index of a table row
            // read again inside a call through its member pointer.
            const ButtonRow& row = kButtons[i];
            // The extra commands are plain push buttons; the transport shows its state.
            const BOOL extra = row.id == 1282 || row.id == 1283;
            PlaceButton(m_buttons[i], extra ? 1 : DibButton::styleCheck, (layout->*row.place)());
        }
    UpdateButtons();
    return TRUE;
}

void SmallCamcorder::PlaceOverParent(const Dib& parentImage) {
    if (!GetParent() || parentImage.IsEmpty())
        return;
    CRect client;
    GetClientRect(&client);
    // An 8-bit parent keeps its depth and needs its colour table copied too, as its pixels are
    // only indices into it; any other depth becomes 24 bits.
    m_background.Create(client.Width(), client.Height(), parentImage.BitCount() == 8 ? 8 : 24);
    if (parentImage.BitCount() == 8) {
        m_background.CopyColorTable(parentImage);
        m_background.SetColorUse(parentImage.GetColorUse());
    }
    // Takes the piece of the parent's image that lies under this panel, so the panel seems to have
    // no background of its own.
    const POINT from = OriginInParent();
    m_background.Copy(parentImage, NULL, &from);
    Invalidate(FALSE);
}

void SmallCamcorder::UpdateButtons() {
    for (int i = 0; i < kButtonCount; i++)
        if (m_buttons[i].GetSafeHwnd())
            m_buttons[i].SetCheck(m_shownState && (kButtons[i].pressed[0] == m_shownState || kButtons[i].pressed[1] == m_shownState));
    if (!GetSafeHwnd() || !IsWindowEnabled())
        return;
    HardwareManager* hardware = GetHardwareManager();
    Deck* deck = hardware ? hardware->GetSourceDeck(FALSE, FALSE) : NULL;
    // The two extra commands depend on the deck, so their buttons are enabled only when it both
    // has and supports the command. With no deck they are disabled.
    for (int command : {16, 14}) {
        const UINT id = command == 16 ? 1282 : 1283;
        DibButton& button = GetButton(id);
        if (button.GetSafeHwnd())
            button.EnableWindow(deck && deck->HasCommand(command) && deck->SupportsCommand(command));
    }
}

// The message map lets through only ids 1277 to 1284, which keeps the index within the eight
// commands.
void SmallCamcorder::OnButton(UINT id) { SendSourceCommand(kCommands[id - kFirstButton]); }

void SmallCamcorder::SendSourceCommand(int command) {
    // The command number is shown as if it were the state, before the deck has answered: command 4
    // presses button 1279 at once. Commands 16 and 14 match no row, so they leave all buttons up.
    m_shownState = command;
    UpdateButtons();
    HardwareManager* hardware = GetHardwareManager();
    if (!hardware)
        return;
    Kestor* box = hardware->GetKestorForPanel(0);
    Deck* deck = hardware->GetSourceDeck(TRUE, TRUE);
    if (!deck || !box)
        return;
    {
        // One lock spans both the sync change and the command, so the two stay together. It is let
        // go before the deck is asked for its status below.
        KestorLock lock(*box);
        // For these commands the review sync is set before the deck gets the command; for the
        // others the live sync returns only after it was sent.
        const BOOL still = command == 3 || command == 4 || command == 5;
        if (still)
            box->SetVideoSync(KR_REVIEW);
        hardware->SourceCommand(command);
        if (!still)
            box->SetVideoSync(KR_LIVE);
    }
    // Poll reads the status of such a deck. With 0 kept here, any other state it reads counts as a
    // change and updates the buttons, which until then go on showing the command.
    if (deck->HasFacilityBit1()) {
        m_shownState = 0;  // the next poll decides
        return;
    }
    // Poll passes over decks without that bit, so this is the one place where their state is asked
    // for.
    m_shownState = deck->GetStatus(NULL, NULL);
    UpdateButtons();
}

// Reel images to move on at each Poll, negative for backwards. At 0.5 the picture changes at every
// second call; a state not listed leaves the reels standing.
double SmallCamcorder::ReelSpeed(int state) {
    switch (state) {
    case 2:
    case 13:
    case 22:
        return 1;
    case 5:
        return 12;
    case 4:
        return -12;
    case 6:
    case 11:
    case 12:
        return 4;
    case 7:
    case 19:
    case 20:
        return -4;
    case 9:
    case 10:
        return 0.5;
    case 15:
        return -1;
    case 17:
    case 18:
        return -0.5;
    default:
        return 0;
    }
}

CString SmallCamcorder::PositionText(int position) {
    // Both limits themselves are still shown. Anything beyond gives an empty text, which blanks
    // the counter.
    if (position < -kPositionLimit || position > kPositionLimit)
        return CString();
    return Timecode(position).FormatShort();
}

void SmallCamcorder::Poll() {
    HardwareManager* hardware = GetHardwareManager();
    Deck* deck = hardware ? hardware->GetSourceDeck(FALSE, FALSE) : NULL;
    int position = 0, state = 0;
    if (!deck || !deck->HasFacilityBit1() || !hardware->GetSourceStatus(&position, &state)) {
        // Speed 0 does not turn the reels, but still draws them if OnPaint has just marked them as
        // not drawn.
        AdvanceReels(0);
        return;
    }
    if (state != m_shownState) {
        m_shownState = state;
        UpdateButtons();
    }
    if (GetSafeHwnd()) {
        CClientDC dc(this);
        if (!dynamic_cast<IRSourceDeck*>(deck))
            DrawPosition(&dc, position);
        DrawIndicator(&dc, deck->IsUsingTimecode());
    }
    AdvanceReels(ReelSpeed(state));
}

void SmallCamcorder::DrawPosition(CDC* dc, int position) {
    const CString text = PositionText(position);
    if (text == m_positionText)
        return;
    m_positionText = text;
    ScreenLayout* layout = GetScreenLayout();
    Fonts* fonts = GetFonts();
    if (!layout || m_background.IsEmpty())
        return;
    const CRect r = Local(layout->GetSmallCamcorderRect2());
    // Colour stands for the sign: a negative position loses its minus and is drawn in another
    // colour.
    const BOOL negative = text.GetLength() > 0 && text[0] == '-';
    CFont* old = fonts ? dc->SelectObject(fonts->GetFixedFont()) : NULL;
    // An empty text leaves the field empty, so no old digits stay behind.
    XDC::From(dc)->DrawTextOverImage(negative ? text.Mid(1) : text, r,
                                     negative ? layout->GetCamcorderColor1() : layout->GetCamcorderColor2(),
                                     m_background, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (old)
        dc->SelectObject(old);
}

void SmallCamcorder::DrawIndicator(CDC* dc, BOOL timecode) {
    if (timecode == m_timecodeShown)
        return;
    m_timecodeShown = timecode;
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return;
    const CRect r = Local(layout->GetSmallCamcorderRect3());
    if (!timecode) {
        // The background has the panel's own coordinates, so copying from the same point wipes the
        // mark out.
        const POINT from = {r.left, r.top};
        if (!m_background.IsEmpty())
            m_background.Draw(dc, &r, &from);
        return;
    }
    CBrush brush(layout->GetCamcorderColor2());
    dc->FillRect(&r, &brush);
    Fonts* fonts = GetFonts();
    CFont* old = fonts ? dc->SelectObject(fonts->GetArial12()) : NULL;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(layout->GetCamcorderColor3());
    dc->TextOut(r.left + 2, r.top - 1, LoadResString(50767));
    if (old)
        dc->SelectObject(old);
}

void SmallCamcorder::AdvanceReels(double speed) {
    // A single correction is enough while a step is smaller than kReelImages; the largest step is
    // 12. A step of -0.5 from phase 0 wraps round to the last image.
    m_reelPhase += speed;
    if (m_reelPhase < 0)
        m_reelPhase += kReelImages;
    if (m_reelPhase >= kReelImages)
        m_reelPhase -= kReelImages;
    const int frame = static_cast<int>(m_reelPhase);
    if (frame == m_reelFrame)
        return;
    m_reelFrame = frame;
    // The images are loaded once, when a reel is first to be drawn. Resource names count from 1,
    // so index 0 loads SMALL_CAM_REELS_01.
    if (!m_reelsLoaded) {
        m_reelsLoaded = TRUE;
        for (int i = 0; i < kReelImages; i++) {
            CString name;
            name.Format("SMALL_CAM_REELS_%02d", i + 1);
            m_reels[i].LoadResource(name);
        }
    }
    ScreenLayout* layout = GetScreenLayout();
    if (!layout || !GetSafeHwnd() || m_reels[m_reelFrame].IsEmpty())
        return;
    const CRect r = Local(layout->GetSmallCamcorderRect1());
    CClientDC dc(this);
    m_reels[m_reelFrame].Draw(&dc, &r);
}

void SmallCamcorder::OnPaint() {
    CPaintDC dc(this);
    if (!m_background.IsEmpty()) {
        CRect all(0, 0, m_background.Width(), m_background.Height());
        m_background.Draw(&dc, &all);
    }
    m_shownState = 0;
    m_timecodeShown = FALSE;
    // What the counter shows until the deck says otherwise. The background has just covered the
    // counter, so for a deck whose counter is polled the text is drawn to be what it says; an
    // infrared source deck or a deck without status shows no counter at all.
    HardwareManager* hardware = GetHardwareManager();
    Deck* deck = hardware ? hardware->GetSourceDeck(FALSE, FALSE) : NULL;
    if (deck && deck->HasFacilityBit1() && !dynamic_cast<IRSourceDeck*>(deck)) {
        // No counter text is "x", so the comparison in DrawPosition fails and the text is drawn
        // even if it was 0 before.
        m_positionText = CString("x");
        DrawPosition(&dc, 0);
    } else {
        m_positionText = PositionText(0);
    }
    // No image has index -1, so the next call draws the current one again without moving it.
    m_reelFrame = -1;
    AdvanceReels(0);
    // Polling at once puts the deck's real state and position in place of the reset values,
    // without waiting for the next regular poll.
    Poll();
}
