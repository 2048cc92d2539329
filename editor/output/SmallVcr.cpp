/*
 * Shows the record deck's state on a row of buttons and turns presses into deck commands. The
 * table kButtons ties each button to its command, its layout place and the states that show it
 * pressed. Commands and polls both end in m_shownState, which UpdateButtons turns into checks.
 * That field is kept to the window's own thread: a call from another thread talks to the deck
 * directly and posts kShowCommand for the display. PlaceOverParent has to run once the window has
 * its size and place, since the background is cut to both.
 */
#include "output/SmallVcr.h"

#include "capture/HardwareManager.h"
#include "model/DibSectionDC.h"
#include "output/Deck.h"
#include "output/IRDeck.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

namespace {

// The two pressed values are deck states that check the button. A 0 there is a filler that never
// matches, because UpdateButtons checks nothing while the shown state is 0.
struct ButtonRow {
    UINT id;
    int command;
    const RECT* (ScreenLayout::*place)() const;
    int pressed[2];
};

// The order matters: OnButton and GetButton turn an id into a row by subtracting 1271, so ids 1271
// to 1276 must stay rows 0 to 5, with 1285 last. State 23 is in two rows, so it shows both 1272
// and 1276 pressed.
const ButtonRow kButtons[SmallVcr::kButtonCount] = {
    {1271, 1, &ScreenLayout::GetSmallVcrControl1271Rect, {1, 0}},
    {1272, 3, &ScreenLayout::GetSmallVcrControl1272Rect, {3, 23}},
    {1273, 4, &ScreenLayout::GetSmallVcrControl1273Rect, {4, 7}},
    {1274, 2, &ScreenLayout::GetSmallVcrControl1274Rect, {2, 13}},
    {1275, 5, &ScreenLayout::GetSmallVcrControl1275Rect, {5, 6}},
    {1276, 22, &ScreenLayout::GetSmallVcrControl1276Rect, {22, 23}},
    {1285, 24, &ScreenLayout::GetSmallVcrControl1285Rect, {0, 0}},
};

const UINT kShowCommand = WM_APP + 0x41;

}  // namespace

IMPLEMENT_DYNAMIC(SmallVcr, DeckPanel)

BEGIN_MESSAGE_MAP(SmallVcr, DeckPanel)
    ON_WM_PAINT()
    ON_COMMAND_RANGE(1271, 1276, SmallVcr::OnButton)
    ON_COMMAND(1285, SmallVcr::OnCommand24)
    ON_MESSAGE(kShowCommand, SmallVcr::OnShowCommand)
END_MESSAGE_MAP()

SmallVcr::SmallVcr(CWnd* parent) : DeckPanel(IDD, parent) { Create(IDD, parent); }

SmallVcr::~SmallVcr() { Close(); }

// The id must be one of the table's. 1274 gives index 3, while 1285 lies outside the run and is
// mapped to 6 by hand.
DibButton& SmallVcr::GetButton(UINT id) { return m_buttons[id == 1285 ? 6 : id - 1271]; }

void SmallVcr::DoDataExchange(CDataExchange* dx) {
    DeckPanel::DoDataExchange(dx);
    for (int i = 0; i < kButtonCount; i++)
        DDX_Control(dx, kButtons[i].id, m_buttons[i]);
}

CRect SmallVcr::LayoutBounds() {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return CRect(0, 0, 0, 0);
    const ScreenLayout& l = *layout;
    return Bounds({l.GetSmallVcrRect1()},
                           {(l.*kButtons[0].place)(), (l.*kButtons[1].place)(), (l.*kButtons[2].place)(),
                            (l.*kButtons[3].place)(), (l.*kButtons[4].place)(), (l.*kButtons[5].place)(),
                            (l.*kButtons[6].place)()});
}

BOOL SmallVcr::OnInitDialog() {
    DeckPanel::OnInitDialog();
    SetWindowText("SmallVcr");
    EnableToolTips(TRUE);
    TakeBounds(LayoutBounds());
    if (ScreenLayout* layout = GetScreenLayout())
        for (int i = 0; i < kButtonCount; i++) {
            // The row is taken once: the sanitizer build's compiler loses the index of a table row
            // read again inside a call through its member pointer.
            const ButtonRow& row = kButtons[i];
            // Button 1285 is the one without the check style, as it has no pressed state to hold.
            PlaceButton(m_buttons[i], row.id == 1285 ? 1 : DibButton::styleCheck, (layout->*row.place)());
        }
    UpdateButtons();
    return TRUE;
}

void SmallVcr::PlaceOverParent(const Dib& parentImage) {
    if (!GetParent() || parentImage.IsEmpty())
        return;
    CRect client;
    GetClientRect(&client);
    // An 8-bit bitmap stores colour indexes, so it takes the parent's colour table along with its
    // pixels. Each call makes the bitmap anew, so the name is never written over an older one.
    m_background.CreateDIBSection(client.Width(), client.Height(), 8);
    m_background.CopyColorTable(parentImage);
    const POINT from = OriginInParent();
    m_background.Copy(parentImage, NULL, &from);
    ScreenLayout* layout = GetScreenLayout();
    Fonts* fonts = GetFonts();
    if (layout) {
        DibSectionDC dc(m_background);
        CFont* old = fonts ? dc.SelectObject(fonts->GetArial15()) : NULL;
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(layout->GetTextSnapshotColor1());
        CRect r = Local(layout->GetSmallVcrRect1());
        dc.DrawText(LoadResString(50757), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (old)
            dc.SelectObject(old);
    }
    Invalidate(FALSE);
}

void SmallVcr::UpdateButtons() {
    HardwareManager* hardware = GetHardwareManager();
    Deck* deck = hardware ? hardware->GetRecordDeck(FALSE, FALSE) : NULL;
    IRRecordDeck* ir = dynamic_cast<IRRecordDeck*>(deck);
    for (int i = 0; i < kButtonCount; i++) {
        DibButton& button = m_buttons[i];
        if (!button.GetSafeHwnd())
            continue;
        const ButtonRow& row = kButtons[i];
        // State 0 means nothing known to show and clears every check, even on the rows that list a
        // 0.
        button.SetCheck(m_shownState && (row.pressed[0] == m_shownState || row.pressed[1] == m_shownState));
        // An infrared deck offers the commands its profile has; other decks leave the transport as it is.
        if (row.id == 1285)
            button.EnableWindow(ir && ir->IsCommandTrained(24));
        else if (ir)
            button.EnableWindow(ir->IsCommandTrained(row.command));
    }
}

// The message map sends only 1271 to 1276 here, so the index stays within 0 to 5: 1275 gives row
// 4, command 5.
void SmallVcr::OnButton(UINT id) { SendCommand(kButtons[id - 1271].command); }

// Leaves m_shownState alone, so the transport button that was checked stays checked.
void SmallVcr::OnCommand24() {
    if (HardwareManager* hardware = GetHardwareManager())
        hardware->RecordCommand(24);
}

// A deck with facility bit 1 is read by RefreshState, so zeroing the field is enough: the next
// nonzero state counts as a change, and until then the buttons keep the check of the command just
// sent. RefreshState never reads other decks, so their status has to be taken here. The deck must
// not be null.
void SmallVcr::ShowStateOf(Deck* deck) {
    if (deck->HasFacilityBit1()) {
        m_shownState = 0;  // the next poll decides
        return;
    }
    m_shownState = deck->GetStatus(NULL, NULL);
    UpdateButtons();
}

// Without a window there is no owning thread to post to, so the answer is false and the caller
// does the work itself.
BOOL SmallVcr::IsOtherThread() const {
    return GetSafeHwnd() && ::GetWindowThreadProcessId(GetSafeHwnd(), NULL) != ::GetCurrentThreadId();
}

// The sending thread has already given the deck its command, so this only updates the display and
// must not send again.
LRESULT SmallVcr::OnShowCommand(WPARAM command, LPARAM) {
    HardwareManager* hardware = GetHardwareManager();
    Deck* deck = hardware ? hardware->GetRecordDeck(FALSE, FALSE) : NULL;
    if (command) {
        m_shownState = static_cast<int>(command);
        UpdateButtons();
        if (deck)
            ShowStateOf(deck);
    } else if (deck) {
        m_shownState = deck->GetStatus(NULL, NULL);
        UpdateButtons();
    }
    return 0;
}

void SmallVcr::SendCommand(int command) {
    if (IsOtherThread()) {
        if (HardwareManager* hardware = GetHardwareManager())
            hardware->RecordCommand(command);
        // Posting does not wait for the window's thread, so the caller's timing does not depend on
        // how busy that thread is.
        PostMessage(kShowCommand, static_cast<WPARAM>(command));
        return;
    }
    // The button shows pressed before the deck is reached, and stays so when there is no deck.
    m_shownState = command;
    UpdateButtons();
    HardwareManager* hardware = GetHardwareManager();
    Deck* deck = hardware ? hardware->GetRecordDeck(TRUE, TRUE) : NULL;
    if (!deck)
        return;
    hardware->RecordCommand(command);
    ShowStateOf(deck);
}

void SmallVcr::PrepareCommand(int command) {
    HardwareManager* hardware = GetHardwareManager();
    if (IsOtherThread()) {
        if (Deck* deck = hardware ? hardware->GetRecordDeck(FALSE, TRUE) : NULL)
            deck->PrepareCommand(command);
        // Nothing has been sent yet, so 0 asks the panel to show what the deck reports, not the
        // prepared command.
        PostMessage(kShowCommand, 0);
        return;
    }
    Deck* deck = hardware ? hardware->GetRecordDeck(TRUE, TRUE) : NULL;
    if (!deck)
        return;
    deck->PrepareCommand(command);
    m_shownState = deck->GetStatus(NULL, NULL);
    UpdateButtons();
}

// Returning 0 leaves the shown state and the buttons as they were. The buttons are touched only
// when the state differs, so a steady deck causes no redrawing at each poll.
int SmallVcr::RefreshState() {
    HardwareManager* hardware = GetHardwareManager();
    Deck* deck = hardware ? hardware->GetRecordDeck(FALSE, FALSE) : NULL;
    int position = 0, state = 0;
    if (!deck || !deck->HasFacilityBit1() || !hardware->GetRecordStatus(&position, &state))
        return 0;
    if (state != m_shownState) {
        m_shownState = state;
        UpdateButtons();
    }
    return state;
}

void SmallVcr::OnPaint() {
    CPaintDC dc(this);
    if (!m_background.IsEmpty()) {
        CRect all(0, 0, m_background.Width(), m_background.Height());
        m_background.Draw(&dc, &all);
    }
    // Zeroing first makes RefreshState treat any nonzero state as new, so a repaint sets the
    // buttons again even when the deck has not changed.
    m_shownState = 0;
    RefreshState();
}
