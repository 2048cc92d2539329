/*
 * Gives infrared decks their lists of names and their commands. The source deck walks the keys of
 * an ini file, while the record deck walks the driver's profiles; in both, the first call restarts
 * the walk, later calls go on from the place kept, and an empty string ends it. IRDeck passes
 * these calls to its hardware object, whereas the wizard's training calls on IRRecordDeck go
 * straight to the one shared profile object. Deck command numbers are turned into driver codes on
 * the way in and back again on the way out.
 */
#include "output/IRDeck.h"

#include <afxwin.h>

#include <vector>

#include "Vorapi32.h"
#include "output/DeckManager.h"
#include "shell/MessageLog.h"

namespace {

// One object for all record decks, made on demand by GetSharedProfile and deleted by
// ReleaseIrProfile. Fetch it afresh for each use, since a kept pointer would dangle after the
// release.
IRProfile* g_sharedIrProfile = NULL;
// A walk over the profile names ends here, whatever the driver answers.
const int kMaxProfileWalk = 2048;

CString FromProfileBuffer(int ok, char* buffer) {
    // Writes at index 63, so the buffer must hold at least 64 bytes. A result of 0 becomes an
    // empty string, which callers take as the end of the walk.
    buffer[63] = '\0';
    return ok ? CString(buffer) : CString();
}

}  // namespace

// ---- the infrared source deck ----------------------------------------------------------------------

CString IRSourceDeckHardware::GetFirstName() {
    const CString path = GetDeckDriverFolder() + "\\irsrc\\irsrc.ini";
    DWORD size = 0;
    HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        // The names come out of this file, so its size bounds the buffer for them. With no file
        // the size stays 0, the buffer is a single zero byte and the walk ends at once.
        size = ::GetFileSize(file, NULL);
        if (size == INVALID_FILE_SIZE)
            size = 0;
        ::CloseHandle(file);
    }
    nameList.clear();
    nameCursor = 0;
    try {
        nameList.assign(size_t(size) + 1, '\0');
    } catch (...) {
        return CString();
    }
    ::GetPrivateProfileStringA("IR Files", NULL, "", nameList.data(), size + 1, path);
    nameList.back() = '\0';
    return GetNextName();
}

CString IRSourceDeckHardware::GetNextName() {
    if (nameList.empty())
        return CString();
    const char* name = nameList.data() + nameCursor;
    const size_t length = strnlen(name, nameList.size() - nameCursor);
    // A length of 0 is the second zero byte that closes the list; the other test stops a name that
    // would run to the end of the buffer. With "cam", 0, "vcr", 0, 0 the cursor goes 0, 4, 8, and
    // the third call finds length 0.
    if (length == 0 || nameCursor + length >= nameList.size()) {
        // The end of the list: it is let go.
        nameList.clear();
        nameCursor = 0;
        return CString();
    }
    CString out(name);
    nameCursor += length + 1;
    return out;
}

// Only the ini entry is written here; the name is not checked against the list. A null name
// removes the entry, as the Windows call defines it.
int IRSourceDeckHardware::SelectName(const char* name) {
    const CString path = GetDeckDriverFolder() + "\\drivers\\driver.ini";
    return ::WritePrivateProfileStringA("Infrared Source", "Remote File", name, path);
}

// ---- the infrared record deck ----------------------------------------------------------------------

IRRecordDeckHardware::IRRecordDeckHardware() { GetSharedProfile(); }

// Made again when a record deck outlives the deck manager that let it go.
IRProfile* IRRecordDeckHardware::GetSharedProfile() {
    if (!g_sharedIrProfile)
        g_sharedIrProfile = new IRProfile(NULL);
    return g_sharedIrProfile;
}

// Clearing the pointer lets GetSharedProfile make a new object later, and makes a second release
// do nothing.
void ReleaseIrProfile() {
    delete g_sharedIrProfile;
    g_sharedIrProfile = NULL;
}

void IRRecordDeckHardware::PrepareCommand(int command) { SpecialCommand(18, Deck::ToDriverCode(command)); }

CString IRRecordDeckHardware::GetFirstName() {
    char buffer[64] = {};
    // The first name counts as one, so a walk gives at most 2048 names: the 2047th GetNextName
    // still asks the driver, the 2048th returns empty.
    walked = 1;
    IRProfile* profile = GetSharedProfile();
    return FromProfileBuffer(profile ? profile->GetFirstProfileName(buffer, sizeof buffer) : 0, buffer);
}

CString IRRecordDeckHardware::GetNextName() {
    char buffer[64] = {};
    IRProfile* profile = GetSharedProfile();
    if (!profile || ++walked > kMaxProfileWalk)
        return CString();
    return FromProfileBuffer(profile->GetNextProfileName(buffer, sizeof buffer), buffer);
}

int IRRecordDeckHardware::SelectName(const char* name) {
    IRProfile* profile = GetSharedProfile();
    return profile ? profile->SetCurrentProfile(name) : 0;
}

int IRRecordDeckHardware::AddName(const char* name) {
    IRProfile* profile = GetSharedProfile();
    return profile ? profile->AddNewProfile(name) : 0;
}

int IRRecordDeckHardware::DeleteName(const char* name) {
    IRProfile* profile = GetSharedProfile();
    return profile ? profile->DeleteProfile(name) : 0;
}

int IRRecordDeckHardware::RenameName(const char* oldName, const char* newName) {
    IRProfile* profile = GetSharedProfile();
    return profile ? profile->RenameProfile(oldName, newName) : 0;
}

// Command 0 goes with PrepareCommand: special command 18 has stored the code earlier, and 17 then
// sends it without naming it again. Code 14 needs no preparation.
int IRRecordDeckHardware::SendIrCommand(int command) {
    return command == 0 ? SpecialCommand(17, 0) : SpecialCommand(14, Deck::ToDriverCode(command));
}

// ---- the decks -------------------------------------------------------------------------------------

CString IRDeck::GetFirstName() { return Ir()->GetFirstName(); }
CString IRDeck::GetNextName() { return Ir()->GetNextName(); }
int IRDeck::SelectName(const char* name) { return Ir()->SelectName(name); }
int IRDeck::AddName(const char* name) { return Ir()->AddName(name); }
int IRDeck::DeleteName(const char* name) { return Ir()->DeleteName(name); }
int IRDeck::RenameName(const char* oldName, const char* newName) { return Ir()->RenameName(oldName, newName); }
int IRDeck::SendIrCommand(int command) { return Ir()->SendIrCommand(command); }

IRSourceDeck::IRSourceDeck() : IRDeck(new IRSourceDeckHardware) {}

IRRecordDeck::IRRecordDeck() : IRDeck(new IRRecordDeckHardware) {}

namespace {
// The object is looked up at each call and made if it is gone, so the reference is valid even
// after ReleaseIrProfile has run in between.
IRProfile& Profile() { return *IRRecordDeckHardware::GetSharedProfile(); }
}  // namespace

int IRRecordDeck::OpenCurrentProfile() { return Profile().OpenCurrentProfile(); }
int IRRecordDeck::CloseProfile(int save) { return Profile().CloseProfile(save); }
int IRRecordDeck::TrainCommand(int command) { return Profile().TrainCommand(ToDriverCode(command)); }
int IRRecordDeck::IsCommandTrained(int command) { return Profile().IsCommandTrained(ToDriverCode(command)); }
int IRRecordDeck::EraseCommand(int command) { return Profile().EraseCommand(ToDriverCode(command)); }
int IRRecordDeck::TestCommand(int command) { return Profile().TestCommand(ToDriverCode(command)); }
int IRRecordDeck::SetPlayUnpause(int command) { return Profile().SetPlayUnpause(ToDriverCode(command)); }
int IRRecordDeck::SetRecUnpause(int command) { return Profile().SetRecUnpause(ToDriverCode(command)); }
// The profile answers in driver codes, so both getters translate back to the command numbers the
// setters take.
int IRRecordDeck::GetPlayUnpause() { return FromDriverCode(Profile().GetPlayUnpause()); }
int IRRecordDeck::GetRecUnpause() { return FromDriverCode(Profile().GetRecUnpause()); }
// The driver's answer is compared with the request: asking for 3 and getting 2 back gives FALSE.
BOOL IRRecordDeck::SetSendBursts(int bursts) { return Profile().SetSendBursts(bursts) == bursts; }
BOOL IRRecordDeck::SetDeckTimeout(int timeout) { return Profile().SetDeckTimeout(timeout) == timeout; }
int IRRecordDeck::GetSendBursts() { return Profile().GetSendBursts(); }
int IRRecordDeck::GetDeckTimeout() { return Profile().GetDeckTimeout(); }
// Hold time and record sound are special commands to this deck's hardware, not profile settings:
// 19 and 21 set, 20 and 22 read.
int IRRecordDeck::SetRecHold(int milliseconds) { return hardware->SpecialCommand(19, milliseconds); }
int IRRecordDeck::GetRecHold() { return hardware->SpecialCommand(20, 0); }
int IRRecordDeck::SetRecordSound(int sound) { return hardware->SpecialCommand(21, sound); }
int IRRecordDeck::GetRecordSound() { return hardware->SpecialCommand(22, 0); }

// The driver gets a bare function pointer and no object, so the callback has to find its state by
// other means, and must stay callable while it is registered.
int IRRecordDeck::SetSendCallback(int(WINAPI* callback)(int, int)) {
    const int time = vr32SetIrCallback32(1, callback);
    LogMessage("SetSendCallback: callback time=%d\n", time);
    return time;
}

int IRRecordDeck::DoIrCallbackNext(int offset) { return vr32DoIrCallbackNext(1, 3, offset); }
