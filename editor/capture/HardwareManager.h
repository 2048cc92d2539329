// The hardware connection manager: the editor's one owner of the box object, the deck manager and
// the source and record decks. Each is made on first use and kept until the manager goes. It turns
// failures into the user's trouble boxes, keeps the box's video sync in step with the source
// deck's transport, and carries the infrared record settings between the settings and the deck.
//
// The connection flag is set when the deck manager is made with result 5300, and again by the next
// deck accessor after DisconnectDecks; while it is clear no deck is handed out. The box is opened
// through OpenKestorPort wherever it is opened (GetKestorForPanel opens it when it is not open).
#pragma once
#include <afx.h>

#include <atomic>
#include <mutex>

class Kestor;
class Deck;
class DeckManager;
class LancDeck;

class HardwareManager {
public:
    HardwareManager() = default;
    // Closes the decks' channels, deletes the deck manager and the decks, then closes and deletes
    // the box.
    ~HardwareManager();
    HardwareManager(const HardwareManager&) = delete;
    HardwareManager& operator=(const HardwareManager&) = delete;

    // ---- the deck manager and the decks ----
    // The deck manager, made when missing; with report, the deck-driver box when it is not
    // connected.
    DeckManager* GetDeckManager(BOOL report);
    DeckManager* EnsureDeckManager();
    void CreateDeckManager();
    // The deck, or null. With mayCreate false only a deck that is open already; otherwise one of the
    // settings' type is made and opened, with the trouble boxes when report is set.
    Deck* GetSourceDeck(BOOL mayCreate, BOOL report);
    Deck* GetRecordDeck(BOOL mayCreate, BOOL report);
    // Replace the deck by a new one of the type, opened on its channel.
    Deck* OpenRecordDeckOfType(int deckType, BOOL report);
    Deck* OpenSourceDeckOfType(int deckType, BOOL report);
    void CloseSourceDeck(BOOL report);
    void CloseRecordDeck(BOOL report);
    // Closes both channels, deletes the decks and clears the connection flag; 0 when not connected.
    int DisconnectDecks();
    // A new video standard for the decks: the deck manager takes it and the decks that are open
    // are opened again in it, since a deck keeps the rate it was opened with. A deck that will not
    // open again is let go (the next accessor tries anew). Without a deck manager nothing is done:
    // it is made from the settings.
    void SetDeckVideoStandard(int standard);
    // The cable set-up dialog's notice, when it closed the driver's channels: the decks held on
    // them answer no more (and the cable may be on another port now), so they are let go and
    // open again where they are next asked for. 0.
    int OnVornicDlgCommand();

    // A transport command to the source deck, with the box's video sync (4 and 5 turn into the
    // searches 7 and 6 while the deck is not stopped). 1 when the deck took it.
    int SourceCommand(int command);
    int SourceCommandRaw(int command);
    // Zero both, then the deck's status; a playing LANC deck's position interpolated. 1 with a deck.
    int GetSourceStatus(int* position, int* state);
    int GetRecordStatus(int* position, int* state);
    // A command to the record deck; an infrared one sends it at once and counts the send.
    int RecordCommand(int command);
    int ControlMSpecial13();
    int ControlMSpecial14();
    int ApplyIrRecordSettings();
    int ReadIrRecordSettings();
    DWORD GetIrSendDeadline() const;
    static CString GetDeckCommandName(int command);

    // ---- the box ----
    // The box object, created when missing (the argument is ignored).
    Kestor* GetKestor(int create = 1);
    // The box for the panels that grab from it: created when missing and opened on the configured
    // port when it is not open yet.
    Kestor* GetKestorForPanel(int create = 0);
    Kestor* EnsureKestor();
    // Makes sure the box object exists; 0.
    int TouchKestor(int create = 1);
    void CreateKestor();
    // Opens the box on "LPT" + ("Port" + 1); 1 when open. A port outside 0 to 3 opens nothing. As
    // a probe of the port, the open runs under the printer ports' time limit (ProbeKestorOpen).
    int OpenKestorPort(BOOL asProbe = FALSE);
    // Kestor::Open(1) of the box as a probe of its port, ended after the time limit when the port
    // hangs: then 0, m_bProbeHung is set, and the box belongs to the probe's thread, which deletes
    // it when it ends (the manager makes a new one on next use). While an earlier probe still
    // hangs nothing is tried.
    int ProbeKestorOpen(Kestor* box);
    // Clears the board-open flag and closes the box, which frees the port for the capture driver.
    int CloseKestor();
    void SetVideoSync(BOOL review);
    BOOL IsPortStateTwo();
    // Whether the box opens in ECP mode on the configured port. The manager's box object goes
    // first (the next GetKestor makes it again); the test runs on a box of its own.
    int CanUseEcp();
    // Closes and deletes the box object.
    void DeleteKestor();
    // The kind of the configured port (KR_NIBBLE, KR_BYTE or KR_ECP). A box that is not open
    // cannot tell, so it is opened for the reading and closed again; KR_NOT_OPEN when it will not
    // open.
    int GetPortType();
    // Microseconds per read of the port's data register.
    double MeasurePortReadTime();

    // ---- the trouble boxes ----
    static void ReportDeckDriverError();
    static void ReportSourceDeckError();
    static void ReportRecordDeckError();
    static void ReportKestorError();

    BOOL m_bConnected = FALSE;   // the connection flag
    // The board-open flag; read without the box's lock by a second thread about to open it.
    std::atomic<BOOL> m_bKestorOpen = FALSE;
    BOOL m_bProbeHung = FALSE;   // the last box probe ran out of time
    DeckManager* m_pDeckManager = NULL;
    Deck* m_pSourceDeck = NULL;
    Deck* m_pRecordDeck = NULL;
    Kestor* m_pKestor = NULL;
    int m_nPortState = 0;
    // Written by whoever sends to the record deck (a tape run's worker), read by every source status
    // read: under m_deckTimeLock.
    int m_nIrSendTime = 0;   // ms
    int m_nIrSendCount = 0;
    int m_nKestorTouches = 0;  // TouchKestor calls, for inspection

private:
    BOOL Connect();
    // A source status read (the position, its time and a LANC deck's interpolation, which keeps the
    // readings before it) and the infrared send bookkeeping: a tape run's worker and the deck panels'
    // polls on the user interface thread read the source deck at the same time.
    mutable std::mutex m_deckTimeLock;
    // A playing LANC deck's position corrected for the infrared sends since the last reading; under
    // m_deckTimeLock.
    BOOL InterpolateLancTimecode(LancDeck* deck, int* position);
    Deck* OpenDeck(int channel, int deckType, BOOL report);
    BOOL CloseDeck(int channel);
};

// The first-time set-up steps done ("First-Time Setup" settings).
BOOL GetMixerSetupDone();
void SetMixerSetupDone(BOOL done);
BOOL GetSourceDeckSetupDone();
void SetSourceDeckSetupDone(BOOL done);
BOOL GetRecordDeckSetupDone();
void SetRecordDeckSetupDone(BOOL done);
BOOL GetAutoCalibrationDone();
void SetAutoCalibrationDone(BOOL done);

// Runs the source-deck error dialog; TRUE unless it ended with Cancel.
BOOL ShowSourceDeckErrorDlg();
