/*
 * Keeps the program's one connection to the tape decks and to the box, making each on first use.
 * Decks go through a DeckManager: Connect must succeed, then OpenDeck creates a deck, opens it on
 * channel 0 (source) or 1 (record) and takes ownership. The transport and status calls work on
 * decks already open and do not open one themselves. The box is made by EnsureKestor but claims
 * its printer port only in OpenKestorPort, with m_bKestorOpen as the record of that. Values shared
 * by infrared sends and position reads are guarded by m_deckTimeLock, and the opening of the box
 * for a panel by KestorLock.
 */
#include "capture/HardwareManager.h"

#include <conio.h>

#include <atomic>
#include <memory>

#include "KestorLock.h"
#include "KestorPlus.h"
#include "capture/TimedProbe.h"
#include "output/Deck.h"
#include "output/DeckManager.h"
#include "output/IRDeck.h"
#include "output/TapeDialogs.h"
#include "shell/MessageBoxes.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "timeapi.h"

namespace {

const DWORD kDeckCaption = 50358, kDeckDriverText = 50359, kDeckText = 50372, kBoxCaption = 50374, kBoxText = 50373;

void ShowDeckError(int deckType, DWORD helpContext) {
    CString text;
    AfxFormatString1(text, kDeckText, Settings::GetDeckTypeDisplayName(deckType));
    ShowTroubleBox(text, LoadResString(kDeckCaption), helpContext);
}

}  // namespace

// ---- first-time set-up ---------------------------------------------------------------------------------

namespace {

// Reads one set-up flag through a pointer to the Settings getter, so the pairs below differ only
// in the member they name. Without settings the step counts as not done.
BOOL SetupFlag(BOOL (Settings::*get)() const) {
    Settings* settings = GetSettings();
    return settings && (settings->*get)();
}

void SetSetupFlag(void (Settings::*set)(BOOL), BOOL done) {
    if (Settings* settings = GetSettings())
        (settings->*set)(done);
}

}  // namespace

BOOL GetMixerSetupDone() { return SetupFlag(&Settings::GetSetupMixer); }
void SetMixerSetupDone(BOOL done) { SetSetupFlag(&Settings::SetSetupMixer, done); }
BOOL GetSourceDeckSetupDone() { return SetupFlag(&Settings::GetSetupSourceDeck); }
void SetSourceDeckSetupDone(BOOL done) { SetSetupFlag(&Settings::SetSetupSourceDeck, done); }
BOOL GetRecordDeckSetupDone() { return SetupFlag(&Settings::GetSetupRecordDeck); }
void SetRecordDeckSetupDone(BOOL done) { SetSetupFlag(&Settings::SetSetupRecordDeck, done); }
BOOL GetAutoCalibrationDone() { return SetupFlag(&Settings::GetSetupAutoCalibration); }
void SetAutoCalibrationDone(BOOL done) { SetSetupFlag(&Settings::SetSetupAutoCalibration, done); }

// Any answer but Cancel counts as going on.
BOOL ShowSourceDeckErrorDlg() {
    SourceDeckErrorDlg dialog;
    return dialog.DoModal() != IDCANCEL;
}

// ---- the manager ---------------------------------------------------------------------------------------

HardwareManager::~HardwareManager() {
    // The driver's channels are let go with the decks, so that the cable's port is free again.
    if (m_pDeckManager)
        m_pDeckManager->CloseAll();
    // The decks belong to this class, not to the manager, and are deleted on their own; a deck
    // that was not opened is null and needs no test.
    delete m_pDeckManager;
    delete m_pSourceDeck;
    delete m_pRecordDeck;
    if (m_pKestor) {
        m_pKestor->Close();
        delete m_pKestor;
    }
}

void HardwareManager::ReportDeckDriverError() {
    ShowTroubleBox(LoadResString(kDeckDriverText), LoadResString(kDeckCaption), 7);
}

void HardwareManager::ReportSourceDeckError() {
    Settings* settings = GetSettings();
    ShowDeckError(settings ? settings->GetSourceDeckType() : 0, 8);
}

void HardwareManager::ReportRecordDeckError() {
    Settings* settings = GetSettings();
    ShowDeckError(settings ? settings->GetRecordDeckType() : 0, 13);
}

void HardwareManager::ReportKestorError() { ShowTroubleBox(LoadResString(kBoxText), LoadResString(kBoxCaption), 12); }

// Makes the manager with the short form of the driver folder. The object is kept even when it
// reports an error, so later calls find it and do not try again; m_bConnected tells whether it
// works.
void HardwareManager::CreateDeckManager() {
    Settings* settings = GetSettings();
    char shortFolder[260] = {};
    const CString folder = settings ? settings->GetVornicFolder() : CString();
    // The buffer starts as zeros, so a non-zero last byte means the path filled it without an end.
    // In that case, or when there is no short form, the long path is used, cut to 259 characters
    // and a closing zero.
    if (!::GetShortPathNameA(folder, shortFolder, sizeof shortFolder) || shortFolder[sizeof shortFolder - 1])
        lstrcpynA(shortFolder, folder, sizeof shortFolder);
    m_pDeckManager = new DeckManager(settings && settings->GetVideoStandard() ? 1 : 0, shortFolder);
    if (m_pDeckManager->GetLastError() != Deck::resultOk) {
        ReportDeckDriverError();
        return;
    }
    m_bConnected = TRUE;
}

DeckManager* HardwareManager::EnsureDeckManager() {
    if (!m_pDeckManager)
        CreateDeckManager();
    return m_pDeckManager;
}

// The deck manager is connected once it is made well, and again after a disconnect as soon as a
// deck is asked for.
BOOL HardwareManager::Connect() {
    if (!m_pDeckManager)
        CreateDeckManager();
    else if (!m_bConnected && m_pDeckManager->GetLastError() == Deck::resultOk)
        m_bConnected = TRUE;
    return m_bConnected;
}

// The manager is returned even if connecting failed, so a non-null result alone does not show that
// the driver works.
DeckManager* HardwareManager::GetDeckManager(BOOL report) {
    if (!Connect() && report)
        ReportDeckDriverError();
    return m_pDeckManager;
}

// Closes the channel but leaves the deck object alone. With no manager there is nothing to close,
// which counts as success so that callers report no error.
BOOL HardwareManager::CloseDeck(int channel) {
    if (!m_pDeckManager)
        return TRUE;
    return channel == 0 ? m_pDeckManager->CloseSourceDeck() : m_pDeckManager->CloseRecordDeck();
}

// Opens a new deck on a channel and stores it. The manager must exist and the channel's old deck
// must be gone already, because the member is overwritten without a delete; the callers see to
// both.
Deck* HardwareManager::OpenDeck(int channel, int deckType, BOOL report) {
    Deck* deck = CreateDeck(deckType);
    if (!deck)
        return NULL;
    const int opened = channel == 0 ? m_pDeckManager->OpenSourceDeck(deck) : m_pDeckManager->OpenRecordDeck(deck);
    if (opened) {
        if (channel == 0) {
            m_pSourceDeck = deck;
            SetSourceDeckSetupDone(TRUE);
        } else {
            m_pRecordDeck = deck;
            // A newly opened record deck brings its own infrared values, and these are written to
            // the settings. ApplyIrRecordSettings goes the other way.
            ReadIrRecordSettings();
            SetRecordDeckSetupDone(TRUE);
        }
        return deck;
    }
    // The channel is closed before the deck is deleted, so that the manager is not left with a
    // deck that no longer exists.
    const BOOL closed = CloseDeck(channel);
    delete deck;
    // A source deck's failed close is told only with its own report; a record deck's always.
    if (!closed && (report || channel == 1))
        ReportDeckDriverError();
    if (report) {
        if (channel == 0)
            ReportSourceDeckError();
        else
            ReportRecordDeckError();
    }
    return NULL;
}

// Returns the open source deck, opening one of the type in the settings only if mayCreate is set.
// A failed connection is reported whatever report says; report covers the errors of opening. Null
// means that no deck is open.
Deck* HardwareManager::GetSourceDeck(BOOL mayCreate, BOOL report) {
    if (!Connect()) {
        ReportDeckDriverError();
        return NULL;
    }
    if (!m_pSourceDeck && mayCreate) {
        Settings* settings = GetSettings();
        OpenDeck(0, settings ? settings->GetSourceDeckType() : 0, report);
    }
    return m_pSourceDeck;
}

Deck* HardwareManager::GetRecordDeck(BOOL mayCreate, BOOL report) {
    if (!Connect()) {
        ReportDeckDriverError();
        return NULL;
    }
    // A manager that was connected earlier can have an error by now. Nothing is handed out then,
    // not even a deck that is already open.
    if (m_pDeckManager->GetLastError() != Deck::resultOk)
        return NULL;
    if (!m_pRecordDeck && mayCreate) {
        Settings* settings = GetSettings();
        OpenDeck(1, settings ? settings->GetRecordDeckType() : 0, report);
    }
    return m_pRecordDeck;
}

// Replaces the source deck. The old one goes first, so when the new type cannot be opened no
// source deck is left.
Deck* HardwareManager::OpenSourceDeckOfType(int deckType, BOOL report) {
    EnsureDeckManager();
    CloseSourceDeck(TRUE);
    return OpenDeck(0, deckType, report);
}

Deck* HardwareManager::OpenRecordDeckOfType(int deckType, BOOL report) {
    EnsureDeckManager();
    CloseRecordDeck(TRUE);
    return OpenDeck(1, deckType, report);
}

void HardwareManager::CloseSourceDeck(BOOL report) {
    // The channel is closed while the deck still exists; then the deck is deleted and the pointer
    // cleared, so that GetSourceDeck can open a new one. A failed close does not keep the deck.
    const BOOL closed = CloseDeck(0);
    delete m_pSourceDeck;
    m_pSourceDeck = NULL;
    if (!closed && report)
        ReportDeckDriverError();
}

void HardwareManager::CloseRecordDeck(BOOL report) {
    const BOOL closed = CloseDeck(1);
    delete m_pRecordDeck;
    m_pRecordDeck = NULL;
    if (!closed && report)
        ReportDeckDriverError();
}

// Changes the standard and opens the present decks again under it. A deck that does not open is
// deleted and its pointer cleared, so a later request can make a new one. Without a manager
// nothing happens.
void HardwareManager::SetDeckVideoStandard(int standard) {
    if (!m_pDeckManager)
        return;
    m_pDeckManager->SetVideoStandard(standard);
    if (m_pSourceDeck && !m_pDeckManager->OpenSourceDeck(m_pSourceDeck)) {
        delete m_pSourceDeck;
        m_pSourceDeck = NULL;
    }
    if (m_pRecordDeck && !m_pDeckManager->OpenRecordDeck(m_pRecordDeck)) {
        delete m_pRecordDeck;
        m_pRecordDeck = NULL;
    }
}

int HardwareManager::OnVornicDlgCommand() {
    // Left holding decks on closed channels, every later command and status would go nowhere
    // until the program started again.
    CloseSourceDeck(FALSE);
    CloseRecordDeck(FALSE);
    return 0;
}

// Lets go of the decks and the driver's channels but keeps the manager, so Connect can take up the
// connection again without making a new one. Returns 1 only when there was a connection to end.
int HardwareManager::DisconnectDecks() {
    if (!m_bConnected || !m_pDeckManager)
        return 0;
    CloseSourceDeck(FALSE);
    CloseRecordDeck(FALSE);
    m_pDeckManager->CloseAll();
    m_bConnected = FALSE;
    return 1;
}

// ---- transport -----------------------------------------------------------------------------------------

int HardwareManager::SourceCommand(int command) {
    Deck* deck = GetSourceDeck(FALSE, TRUE);
    if (!deck)
        return 0;
    switch (command) {
    case 2:
        SetVideoSync(FALSE);
        break;
    case 3:
        SetVideoSync(TRUE);
        break;
    case 4:
    case 7:
    case 5:
    case 6: {
        // From stop the deck winds; while it plays it searches with the picture on the box.
        const BOOL stopped = deck->GetStatus(NULL, NULL) == 1;
        SetVideoSync(!stopped);
        const BOOL back = command == 4 || command == 7;
        // The deck's state decides between the two speeds, whichever one was asked for. Command 6
        // to a deck with status 1 is sent as 5, and command 4 to a deck in another state as 7.
        command = stopped ? (back ? 4 : 5) : (back ? 7 : 6);
        break;
    }
    default:
        break;
    }
    return deck->SendCommand(command);
}

int HardwareManager::SourceCommandRaw(int command) {
    Deck* deck = GetSourceDeck(FALSE, TRUE);
    return deck ? deck->SendCommand(command) : 0;
}

// Returns 1 when a source deck is open, whatever its state. Both outputs are cleared first, so
// without a deck the caller reads zeros, and either pointer may be null.
int HardwareManager::GetSourceStatus(int* position, int* state) {
    if (position)
        *position = 0;
    if (state)
        *state = 0;
    Deck* deck = GetSourceDeck(FALSE, TRUE);
    if (!deck)
        return 0;
    // The position and the time it is taken at go into the interpolation as one reading.
    std::lock_guard<std::mutex> lock(m_deckTimeLock);
    const int now = deck->GetStatus(position, state);
    // The position is carried on only in status 2 and only for a LANC deck; other decks' readings
    // are passed on as they came.
    if (position && now == 2)
        if (LancDeck* lanc = dynamic_cast<LancDeck*>(deck))
            InterpolateLancTimecode(lanc, position);
    return 1;
}

int HardwareManager::GetRecordStatus(int* position, int* state) {
    if (position)
        *position = 0;
    if (state)
        *state = 0;
    Deck* deck = GetRecordDeck(FALSE, TRUE);
    if (!deck)
        return 0;
    deck->GetStatus(position, state);
    return 1;
}

// Sends a command to the record deck and keeps the books for infrared sends. The result is that of
// SendCommand; a refused command is also reported to the user.
int HardwareManager::RecordCommand(int command) {
    if (!m_pDeckManager || m_pDeckManager->GetLastError() != Deck::resultOk)
        return 0;
    Deck* deck = GetRecordDeck(FALSE, TRUE);
    if (!deck)
        return 0;
    const int sent = deck->SendCommand(command);
    if (!sent)
        ReportRecordDeckError();
    if (IRRecordDeck* ir = dynamic_cast<IRRecordDeck*>(deck)) {
        const int time = ir->SendIrCommand(0);
        std::lock_guard<std::mutex> lock(m_deckTimeLock);
        // Only positive times are added, but the send is counted regardless, since
        // InterpolateLancTimecode goes by the count.
        if (time > 0)
            m_nIrSendTime += time;
        m_nIrSendCount++;
    }
    return sent;
}

int HardwareManager::ControlMSpecial13() {
    // The cast gives null for a missing deck as well as for one of another kind, so this one test
    // covers both.
    ControlMDeck* deck = dynamic_cast<ControlMDeck*>(GetSourceDeck(FALSE, TRUE));
    if (!deck)
        return 0;
    deck->SendSpecial13();
    return 1;
}

int HardwareManager::ControlMSpecial14() {
    ControlMDeck* deck = dynamic_cast<ControlMDeck*>(GetSourceDeck(FALSE, TRUE));
    if (!deck)
        return 0;
    deck->SendSpecial14();
    return 1;
}

// Copies the settings to an infrared record deck. The result 1 says that a record deck is open,
// even when it is of another kind and nothing was copied.
int HardwareManager::ApplyIrRecordSettings() {
    if (!m_pRecordDeck)
        return 0;
    Settings* settings = GetSettings();
    IRRecordDeck* deck = dynamic_cast<IRRecordDeck*>(m_pRecordDeck);
    if (deck && settings) {
        deck->SetSendBursts(settings->GetInfraredBursts());
        deck->SetDeckTimeout(settings->GetRecPauseTimeout());
        // The deck holds this value a thousand times larger than the settings do: 3 in the
        // settings becomes 3000 in the deck.
        deck->SetRecHold(settings->GetRecHold() * 1000);
        deck->SetRecordSound(settings->GetIrRecordSound());
    }
    return 1;
}

int HardwareManager::ReadIrRecordSettings() {
    if (!m_pRecordDeck)
        return 0;
    Settings* settings = GetSettings();
    IRRecordDeck* deck = dynamic_cast<IRRecordDeck*>(m_pRecordDeck);
    if (deck && settings) {
        settings->SetInfraredBursts(deck->GetSendBursts());
        settings->SetRecPauseTimeout(deck->GetDeckTimeout());
        // The division drops the remainder: a deck value of 2500 is stored as 2 and would be
        // applied again as 2000.
        settings->SetRecHold(deck->GetRecHold() / 1000);
        settings->SetIrRecordSound(deck->GetRecordSound());
    }
    return 1;
}

// The clock's present value plus the accumulated send times: at 10000 ms, with sends of 40 and 60
// ms, the result is 10100. The sum is copied under the lock because RecordCommand may be adding to
// it.
DWORD HardwareManager::GetIrSendDeadline() const {
    int sent = 0;
    {
        std::lock_guard<std::mutex> lock(m_deckTimeLock);
        sent = m_nIrSendTime;
    }
    return ::timeGetTime() + static_cast<DWORD>(sent);
}

// The cable reads no LANC position while it sends an infrared code, so after a send the position
// is carried on by the time passed since the last one read. The platform's clock keeps counting
// while the cable sends: the send time is not added to it, which would put the position ahead of
// the tape by as many frames as the sends took.
BOOL HardwareManager::InterpolateLancTimecode(LancDeck* deck, int* position) {
    // The caller already holds m_deckTimeLock, which guards m_nIrSendCount. It is not recursive,
    // so locking it again here would block for good.
    const int now = static_cast<int>(::timeGetTime());
    return deck->InterpolateTimecode(position, m_nIrSendCount, now) != 0;
}

CString HardwareManager::GetDeckCommandName(int command) {
    // Commands 1 to 24 have the texts 50376 to 50399; any other number gets the general text
    // 50375.
    return LoadResString(command >= 1 && command <= 24 ? 50375 + command : 50375);
}

// ---- the box -------------------------------------------------------------------------------------------

void HardwareManager::CreateKestor() {
    Settings* settings = GetSettings();
    const int standard = settings ? settings->GetVideoStandard() : 0;
    const int format = settings ? settings->GetVideoFormat() : 0;
    // The box object is kept even when its error code is reported below, so EnsureKestor returns a
    // box either way and the error is shown once per object, not at each call.
    m_pKestor = new KestorPlus(standard ? KR_PAL : KR_NTSC, format ? KR_INPUT_2 : KR_INPUT_1);
    if (m_pKestor->GetErrorCode() != 5100)
        ReportKestorError();
}

Kestor* HardwareManager::EnsureKestor() {
    if (!m_pKestor)
        CreateKestor();
    return m_pKestor;
}

// Gives the box without claiming the port; GetKestorForPanel is the call that also opens it. The
// argument is not used in either.
Kestor* HardwareManager::GetKestor(int) { return EnsureKestor(); }

Kestor* HardwareManager::GetKestorForPanel(int) {
    Kestor* box = EnsureKestor();
    if (!m_bKestorOpen) {
        // The frame grabber's preview thread and a deck panel's command both open the box here:
        // under its lock, the second waits for the first's open instead of sending into it.
        KestorLock lock(*box);
        // Tested again under the lock, because another thread may have opened the box while this
        // one waited. The box is returned even if the opening fails.
        if (!m_bKestorOpen)
            OpenKestorPort();
    }
    return box;
}

int HardwareManager::TouchKestor(int) {
    m_nKestorTouches++;
    EnsureKestor();
    return 0;
}

// Gives the port back but keeps the box object. The cleared flag makes the next GetKestorForPanel
// open it again.
int HardwareManager::CloseKestor() {
    m_bKestorOpen = FALSE;
    return m_pKestor ? m_pKestor->Close() : 0;
}

// Opens the box on a probe thread, so that a port which does not answer cannot hang the program.
// Returns what Open gave, or 0 with m_bProbeHung set when the time ran out. In that case the box
// may already be deleted, so the caller must not touch it.
int HardwareManager::ProbeKestorOpen(Kestor* box) {
    m_bProbeHung = FALSE;
    TimedProbe& probe = ParallelProbe();
    // An earlier probe is still stuck on the port, so no further one is started.
    if (probe.IsHung()) {
        m_bProbeHung = TRUE;
        return 0;
    }
    // Who is left with the box when the time runs out: the probe's thread, unless it ended first.
    enum { running, ended, abandoned };
    // The probe's thread can outlive this call, so the state is shared and captured by value; a
    // local variable would be gone when the thread came to write it.
    auto state = std::make_shared<std::atomic<int>>(running);
    const int kHung = -1;
    // Run returns kHung when the time runs out. The value has to be one that Open does not return,
    // or a finished probe would be taken for a hung one.
    const int opened = probe.Run(
        [box, state] {
            const int result = box->Open(1);
            // Each side swaps in its own mark and looks at the one it replaced. If abandoned was
            // there first, nobody else holds the box any more, and this thread closes and deletes
            // it.
            if (state->exchange(ended) == abandoned) {
                box->Close();
                delete box;
            }
            return result;
        },
        kHung);
    if (opened != kHung)
        return opened;
    // The time ran out, yet the thread may have finished in that moment. The exchange is one
    // indivisible step, so exactly one side comes second: here that means the box is still ours,
    // otherwise it now belongs to the thread.
    if (state->exchange(abandoned) == ended) {
        // It ended as the time ran out: the box stays, without the port it may have claimed.
        box->Close();
        m_bProbeHung = TRUE;
        return 0;
    }
    LogMessage("HardwareManager::ProbeKestorOpen(): the port did not answer in time\n");
    // The thread will delete this box when Open returns, so the pointer is dropped without a
    // delete. The next EnsureKestor makes a new box.
    if (box == m_pKestor) {
        m_pKestor = NULL;
        m_bKestorOpen = FALSE;
    }
    m_bProbeHung = TRUE;
    return 0;
}

// Claims the printer port named in the settings and switches the box to video. Returns 1 and sets
// m_bKestorOpen only if both the opening and the mode succeed; any failure leaves the flag FALSE.
int HardwareManager::OpenKestorPort(BOOL asProbe) {
    m_bKestorOpen = FALSE;
    Kestor* box = EnsureKestor();
    Settings* settings = GetSettings();
    const int port = settings ? settings->GetMixerPort() : 0;
    // Only the four printer ports: another value from the registry names none.
    if (port < 0 || port > 3)
        return 0;
    CString name;
    // The setting counts from 0 and the port names from 1: a setting of 2 is LPT3.
    name.Format("LPT%1d", port + 1);
    const int address = box->GetParallelPortAddress(name);
    if (!address)
        return 0;
    box->SetParallelPort(static_cast<unsigned short>(address), name);
    box->SetVideoFormat(settings && settings->GetVideoFormat() ? KR_INPUT_2 : KR_INPUT_1);
    const int opened = asProbe ? ProbeKestorOpen(box) : box->Open(1);
    // After a hung probe the box may be in the other thread's hands or deleted, so even the Close
    // below would be wrong.
    if (asProbe && m_bProbeHung)
        return 0;
    const int mode = opened ? box->SetVideoMode(KR_VIDEO_ONLY) : 0;
    if (opened && mode) {
        m_bKestorOpen = TRUE;
        return 1;
    }
    // Reached after a failed opening and after a failed mode alike; in the second case the port is
    // already claimed and has to be given back.
    box->Close();
    return 0;
}

// Closes before deleting, so the port is free. Pointers that callers got from GetKestor are dead
// afterwards, and the next request makes a new box.
void HardwareManager::DeleteKestor() {
    if (!m_pKestor)
        return;
    CloseKestor();
    delete m_pKestor;
    m_pKestor = NULL;
}

// Tries the port in ECP mode with a box of its own. The shared box is deleted first, because it
// might hold the same port; it is made anew at the next request. The trial box is closed again, so
// only the answer remains.
int HardwareManager::CanUseEcp() {
    DeleteKestor();
    Settings* settings = GetSettings();
    KestorPlus box(KR_NTSC, KR_INPUT_1);
    CString name;
    name.Format("LPT%1d", (settings ? settings->GetMixerPort() : 0) + 1);
    const int address = box.GetParallelPortAddress(name);
    if (!address)
        return 0;
    box.SetParallelPort(static_cast<unsigned short>(address), name);
    box.SetEcpMode(1);
    const int opened = box.Open(1);
    if (opened)
        box.Close();
    return opened;
}

// The type is known only while the port is open. A closed port is opened for the question and
// closed again; if that fails, KR_NOT_OPEN is the answer.
int HardwareManager::GetPortType() {
    Kestor* box = EnsureKestor();
    int type = box->GetParallelPortType();
    if (type != KR_NOT_OPEN)
        return type;
    if (OpenKestorPort()) {
        type = box->GetParallelPortType();
        CloseKestor();
    }
    return type;
}

// Works on an existing box only: a deck command must not bring one into being.
void HardwareManager::SetVideoSync(BOOL review) {
    if (m_pKestor)
        m_pKestor->SetVideoSync(review ? KR_REVIEW : KR_LIVE);
}

BOOL HardwareManager::IsPortStateTwo() {
    if (!m_pKestor && m_nPortState == 0)
        EnsureKestor();
    return m_nPortState == 2;
}

// Times direct reads of the port's address and returns the mean in microseconds; 0.0 means that
// the port could not be opened. The box is opened for the length of the test and closed at the
// end.
double HardwareManager::MeasurePortReadTime() {
    Kestor* box = EnsureKestor();
    if (box && box->GetErrorCode() != 5100)
        ReportKestorError();
    if (!box || !OpenKestorPort())
        return 0.0;
    Settings* settings = GetSettings();
    CString name;
    name.Format("LPT%1d", (settings ? settings->GetMixerPort() : 0) + 1);
    const unsigned short address = static_cast<unsigned short>(box->GetParallelPortAddress(name));
    const DWORD start = ::timeGetTime();
    for (int i = 0; i < 500000; i++)
        _inp(address);
    // The unsigned difference stays right even if the clock wraps round to 0 during the loop.
    const DWORD elapsed = ::timeGetTime() - start;
    CloseKestor();
    // 2e-06 is one part in the 500000 reads, and 1000 turns milliseconds into microseconds: 600 ms
    // in all gives 0.0012 ms, or 1.2 microseconds a read.
    return elapsed * 2e-06 * 1000;
}
