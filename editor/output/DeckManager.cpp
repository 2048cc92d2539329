/*
 * Opens and closes the driver's two channels and keeps, in one shared body, which deck holds each
 * channel and the result code of the last call. Source and record calls run through the same
 * OpenDeck and CloseDeck, differing in channel number, slot and the code for a missing deck. The
 * video standard has to be set before a deck is opened, because the open hands the driver a flag
 * taken from it.
 */
#include "output/DeckManager.h"

#include "Vorapi32.h"
#include "capture/TimedProbe.h"
#include "model/Timecode.h"
#include "output/Deck.h"
#include "output/DeckHardware.h"
#include "output/IRDeckHardware.h"
#include "shell/StringUtil.h"

namespace {

// Shared by the whole program: a later manager replaces the folder an earlier one passes to
// Configure.
CString g_deckDriverFolder;

}  // namespace

CString GetDeckDriverFolder() { return g_deckDriverFolder; }

DeckManager::DeckManager(int videoStandard, const char* driverFolder) : body(new DeckManagerHardware) {
    Timecode::SetVideoStandard(videoStandard);
    body->videoStandard = videoStandard;
    g_deckDriverFolder = driverFolder ? driverFolder : "";
}

DeckManager::~DeckManager() {
    delete body;
    ReleaseIrProfile();
}

CString DeckManager::GetLastErrorText() const {
    // Result codes double as string resource ids, so a new code needs a string of the same number.
    return LoadResString(static_cast<UINT>(body->lastResult)).Left(255);
}

int DeckManager::SetVideoStandard(int standard) {
    Timecode::SetVideoStandard(standard);
    body->videoStandard = standard;
    body->lastResult = Deck::resultOk;
    return 1;
}

int DeckManager::DetectCable(int port, int cableType, int protocol, int extra) {
    body->lastResult = Deck::resultOk;
    // Types outside 1 to 3 go to the driver as 0.
    const int type = cableType >= 1 && cableType <= 3 ? cableType : 0;
    const int wire = protocol == 2 ? 1 : protocol == 3 ? 2 : 0;
    // A port that opens and never answers must not hang the set-up: past the time limit it
    // counts as nothing found.
    const int found = SerialProbe().Run([=] { return vr32CableDetect(type, wire, port, extra); }, 0);
    return found >= 1 && found <= 4 ? found + 1 : 1;
}

int DeckManager::Configure(int first, int second) {
    const int value = vr32Configure(g_deckDriverFolder, first, second == 4 ? -1 : second);
    // Here 0 means failure, the reverse of vr32OpenDriver below.
    body->lastResult = value == 0 ? Deck::resultConfigure : Deck::resultOk;
    return value;
}

int DeckManager::CloseAll() {
    CloseDeck(0, &body->sourceDeck);
    return CloseDeck(1, &body->recordDeck);
}

int DeckManager::OpenDeck(int channel, Deck* deck, Deck** held, int missingResult) {
    if (!deck) {
        body->lastResult = missingResult;
        return 0;
    }
    const int opened = vr32OpenDriver(deck->GetHardware()->GetTypeName(), channel, body->videoStandard == 1 ? 0x200 : 0);
    // Driver values 1 to 4 are failures and become 5302 to 5305; 3 gives 5304. Other values count
    // as opened.
    body->lastResult = opened >= 1 && opened <= 4 ? 5301 + opened : Deck::resultOk;
    if (body->lastResult == Deck::resultOk) {
        *held = deck;
        return 1;
    }
    // The open's failure code does not outlive the call; the caller learns of it from the 0.
    if (*held)
        vr32CloseDriver(channel);
    *held = NULL;
    body->lastResult = Deck::resultOk;
    return 0;
}

int DeckManager::OpenSourceDeck(Deck* deck) { return OpenDeck(0, deck, &body->sourceDeck, Deck::resultNoSourceDeck); }

int DeckManager::OpenRecordDeck(Deck* deck) { return OpenDeck(1, deck, &body->recordDeck, Deck::resultNoRecordDeck); }

int DeckManager::CloseDeck(int channel, Deck** held) {
    if (*held)
        vr32CloseDriver(channel);
    *held = NULL;
    body->lastResult = Deck::resultOk;
    return 1;
}

int DeckManager::CloseSourceDeck() { return CloseDeck(0, &body->sourceDeck); }

int DeckManager::CloseRecordDeck() { return CloseDeck(1, &body->recordDeck); }
