/*
 * Reads and sets one control of a sound card through the Windows mixer API, using the control
 * description the class inherits. Attach supplies the line, whose mixer handle the calls use, and
 * the found flag, without which the value methods fail. Each access wraps a local buffer in a
 * MIXERCONTROLDETAILS, and the setters fetch the present values before they store. List controls
 * go through ReadList, which fetches names and states in parallel arrays so that items can be
 * chosen by name.
 */
#include "audio/MixerControl.h"

#include <cstring>

#include "audio/MixerLine.h"

namespace {

// Tells the API that the object passed is an open mixer handle, not a device number.
constexpr DWORD kHandleFlags = MIXER_OBJECTF_HMIXER;

CString UpperName(const char* text, size_t capacity) {
    // Zeroed and one byte longer than the most that is copied, so a name filling its whole field
    // still ends with a terminator.
    char copy[MIXER_LONG_NAME_CHARS + 1] = {};
    std::memcpy(copy, text, capacity < sizeof copy - 1 ? capacity : sizeof copy - 1);
    CString name(copy);
    name.MakeUpper();
    return name;
}

}  // namespace

MixerControl::MixerControl() : m_bFound(FALSE), m_pLine(nullptr) {
    // Clears only the inherited structure; the class's own members are set by the initializers.
    std::memset(static_cast<tagMIXERCONTROLA*>(this), 0, sizeof(tagMIXERCONTROLA));
    cbStruct = sizeof(tagMIXERCONTROLA);
}

CString MixerControl::GetName() const {
    char name[MIXER_LONG_NAME_CHARS + 1] = {};
    std::memcpy(name, szName, MIXER_LONG_NAME_CHARS);
    return CString(name);
}

void MixerControl::Attach(const MixerLine* line, BOOL found) {
    m_pLine = line;
    m_bFound = found;
}

HMIXEROBJ MixerControl::Object() const { return m_pLine ? m_pLine->GetMixerObject() : nullptr; }

BOOL MixerControl::Fetch(MIXERCONTROLDETAILS* details, DWORD query) const {
    return ::mixerGetControlDetailsA(Object(), details, kHandleFlags | query) == MMSYSERR_NOERROR;
}

BOOL MixerControl::Store(MIXERCONTROLDETAILS* details) const {
    return ::mixerSetControlDetails(Object(), details, kHandleFlags | MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}

// The item count is 0 for a control that is not a list, and itemSize is the size of one element,
// not of the buffer. The data is not copied, so it has to outlive the call that uses the details.
MIXERCONTROLDETAILS MixerControl::Details(DWORD channels, DWORD items, DWORD itemSize, void* data) const {
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = dwControlID;
    details.cChannels = channels;
    details.cMultipleItems = items;
    details.cbDetails = itemSize;
    details.paDetails = data;
    return details;
}

BOOL MixerControl::SetBoolean(BOOL value) {
    if (!m_bFound)
        return FALSE;
    MIXERCONTROLDETAILS_BOOLEAN state{};
    MIXERCONTROLDETAILS details = Details(1, 0, sizeof state, &state);
    if (!Fetch(&details, MIXER_GETCONTROLDETAILSF_VALUE))
        return FALSE;
    state.fValue = value ? 1 : 0;
    return Store(&details);
}

BOOL MixerControl::GetBoolean(BOOL* value) {
    if (!m_bFound || !value)
        return FALSE;
    MIXERCONTROLDETAILS_BOOLEAN state{};
    MIXERCONTROLDETAILS details = Details(1, 0, sizeof state, &state);
    if (!Fetch(&details, MIXER_GETCONTROLDETAILSF_VALUE))
        return FALSE;
    *value = state.fValue ? TRUE : FALSE;
    return TRUE;
}

// A failed read also gives FALSE; GetBoolean tells the two apart.
BOOL MixerControl::GetBooleanValue() {
    BOOL value = FALSE;
    return GetBoolean(&value) ? value : FALSE;
}

BOOL MixerControl::SetVolume(int percent, BOOL leftOnly) {
    if (!m_bFound)
        return FALSE;
    MIXERCONTROLDETAILS_UNSIGNED values[2] = {};
    // One channel makes the API treat the control as uniform, with one value for all its channels.
    MIXERCONTROLDETAILS details = Details(1, 0, sizeof values[0], values);
    if (!Fetch(&details, MIXER_GETCONTROLDETAILSF_VALUE))
        return FALSE;
    const long long minimum = Bounds.dwMinimum, maximum = Bounds.dwMaximum;
    // Scales the percentage into the control's range: 50 in 0..65535 gives 3276750 / 100 = 32767.
    // The percentage is used as given, so callers keep it within 0 to 100.
    values[0].dwValue = static_cast<DWORD>(minimum + ((maximum - minimum) * percent) / 100);
    // Two separate values replace the uniform one, the second channel getting 0.
    if (leftOnly) {
        details.cChannels = 2;
        values[1].dwValue = 0;
    }
    return Store(&details);
}

// Apart from a null pointer, every failure leaves 50 in the result. The scaling back rounds down
// as SetVolume does, so a level set as 50 in 0..65535 is stored as 32767 and reads as 49.
BOOL MixerControl::GetVolume(int* percent) {
    if (!percent)
        return FALSE;
    *percent = 50;
    if (!m_bFound)
        return FALSE;
    const long long minimum = Bounds.dwMinimum, maximum = Bounds.dwMaximum;
    // Without a range there is nothing to scale by.
    if (maximum == minimum)
        return FALSE;
    MIXERCONTROLDETAILS_UNSIGNED value{};
    MIXERCONTROLDETAILS details = Details(1, 0, sizeof value, &value);
    if (!Fetch(&details, MIXER_GETCONTROLDETAILSF_VALUE))
        return FALSE;
    *percent = static_cast<int>((static_cast<long long>(value.dwValue) * 100 - minimum * 100) / (maximum - minimum));
    return TRUE;
}

BOOL MixerControl::GetPeak(double* peak) {
    if (!m_bFound || !peak)
        return FALSE;
    MIXERCONTROLDETAILS_SIGNED value{};
    MIXERCONTROLDETAILS details = Details(1, 0, sizeof value, &value);
    if (!Fetch(&details, MIXER_GETCONTROLDETAILSF_VALUE))
        return FALSE;
    const double v = value.lValue;
    // Dividing by the bound of the value's own sign makes the peak positive either way: -16384
    // with a minimum of -32768 gives 0.5. A bound of 0 gives way to the other one, and two zero
    // bounds give 0.
    double first = v >= 0 ? Bounds.lMaximum : Bounds.lMinimum;
    double second = v >= 0 ? Bounds.lMinimum : Bounds.lMaximum;
    if (first != 0)
        *peak = v / first;
    else if (second != 0)
        *peak = v / second;
    else
        *peak = 0.0;
    return TRUE;
}

BOOL MixerControl::ReadList(MIXERCONTROLDETAILS_LISTTEXTA* texts, MIXERCONTROLDETAILS_BOOLEAN* states, DWORD* items) {
    *items = cMultipleItems;
    // The callers' arrays hold kMaxListItems entries, so a longer list is refused rather than cut.
    if (!m_bFound || *items == 0 || *items > kMaxListItems)
        return FALSE;
    MIXERCONTROLDETAILS details = Details(1, *items, sizeof texts[0], texts);
    if (!Fetch(&details, MIXER_GETCONTROLDETAILSF_LISTTEXT))
        return FALSE;
    details = Details(1, *items, sizeof states[0], states);
    return Fetch(&details, MIXER_GETCONTROLDETAILSF_VALUE);
}

BOOL MixerControl::ExclusiveSelect(const char* name, BOOL value) { return Select(name, value, TRUE); }

BOOL MixerControl::Select(const char* name, BOOL value, BOOL exclusive) {
    MIXERCONTROLDETAILS_LISTTEXTA texts[kMaxListItems] = {};
    MIXERCONTROLDETAILS_BOOLEAN states[kMaxListItems] = {};
    DWORD items = 0;
    if (!name || !ReadList(texts, states, &items))
        return FALSE;
    CString wanted(name);
    wanted.MakeUpper();
    BOOL matched = FALSE;
    for (DWORD i = 0; i < items; ++i) {
        // A partial match without regard to case: "mic" fits "Microphone". Each item that fits
        // gets the value, not just the first.
        if (UpperName(texts[i].szName, sizeof texts[i].szName).Find(wanted) >= 0) {
            states[i].fValue = value ? 1 : 0;
            matched = TRUE;
        } else if (exclusive) {
            states[i].fValue = 0;
        }
    }
    // Without a match nothing is stored, so an exclusive choice of an unknown name does not switch
    // the other items off.
    if (!matched)
        return FALSE;
    // The whole list is written back at once; in a choice that is not exclusive the other items
    // keep the states just read.
    MIXERCONTROLDETAILS details = Details(1, items, sizeof states[0], states);
    return Store(&details);
}

// Gives -1 for a null name, an unreadable list or no match, and writes the state only on a match,
// so callers preset it.
int MixerControl::FindItem(const char* name, BOOL* state) {
    MIXERCONTROLDETAILS_LISTTEXTA texts[kMaxListItems] = {};
    MIXERCONTROLDETAILS_BOOLEAN states[kMaxListItems] = {};
    DWORD items = 0;
    if (!name || !ReadList(texts, states, &items))
        return -1;
    CString wanted(name);
    wanted.MakeUpper();
    for (DWORD i = 0; i < items; ++i)
        if (UpperName(texts[i].szName, sizeof texts[i].szName).Find(wanted) >= 0) {
            *state = states[i].fValue ? TRUE : FALSE;
            return static_cast<int>(i);
        }
    return -1;
}

BOOL MixerControl::GetItemState(const char* name) {
    BOOL state = FALSE;
    // A missing item reads as off; HasItem tells whether it exists.
    return FindItem(name, &state) >= 0 ? state : FALSE;
}

BOOL MixerControl::HasItem(const char* name) {
    BOOL state = FALSE;
    return FindItem(name, &state) >= 0;
}

BOOL MixerControl::GetSelectedItemName(CString* name) {
    MIXERCONTROLDETAILS_LISTTEXTA texts[kMaxListItems] = {};
    MIXERCONTROLDETAILS_BOOLEAN states[kMaxListItems] = {};
    DWORD items = 0;
    if (!name || !ReadList(texts, states, &items))
        return FALSE;
    // With several items on, the first one counts, and its name is returned in upper case.
    for (DWORD i = 0; i < items; ++i)
        if (states[i].fValue) {
            *name = UpperName(texts[i].szName, sizeof texts[i].szName);
            return TRUE;
        }
    return FALSE;
}
