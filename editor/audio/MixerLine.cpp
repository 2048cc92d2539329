/*
 * Asks the platform for mixer lines and their controls. A fetch fills the inherited record, whose
 * dwLineID and cControls then drive the control requests. A lookup by type lets the platform pick
 * the control, while lookups by class or name read the whole list and take the first that passes a
 * test. Each request that reaches the platform leaves its answer in m_result.
 */
#include "audio/MixerLine.h"

#include <afxwin.h>

#include <cstring>

#include "audio/MixerDevice.h"

namespace {

constexpr DWORD kHandleFlags = MIXER_OBJECTF_HMIXER;

// The field is copied into a zeroed buffer one byte longer than the longest name, so strstr finds
// an end even when the field has none. A null text matches nothing.
bool Holds(const char* field, size_t capacity, const char* text) {
    char copy[MIXER_LONG_NAME_CHARS + 1] = {};
    std::memcpy(copy, field, capacity < sizeof copy - 1 ? capacity : sizeof copy - 1);
    return text && std::strstr(copy, text) != nullptr;
}

}  // namespace

MixerLine::MixerLine(MixerDevice& device)
    : m_handle(device.GetHandle()), m_result(MMSYSERR_NOERROR), m_bDeviceOpen(device.IsOpen()), m_bFound(FALSE),
      m_device(device) {
    // The cast limits the clearing to the platform's part, sparing the virtual table pointer and
    // the members initialized above. It leaves cControls at 0, so CanAsk refuses until a fetch has
    // filled the record.
    std::memset(static_cast<tagMIXERLINEA*>(this), 0, sizeof(tagMIXERLINEA));
    cbStruct = sizeof(tagMIXERLINEA);
}

CString MixerLine::GetName() const {
    char name[MIXER_LONG_NAME_CHARS + 1] = {};
    std::memcpy(name, szName, MIXER_LONG_NAME_CHARS);
    return CString(name);
}

BOOL MixerLine::FetchDestination(DWORD destination) {
    if (!m_bDeviceOpen)
        return FALSE;
    dwDestination = destination;
    m_result = ::mixerGetLineInfoA(GetMixerObject(), this, kHandleFlags | MIXER_GETLINEINFOF_DESTINATION);
    return m_result == MMSYSERR_NOERROR;
}

BOOL MixerLine::FetchSource(DWORD destination, DWORD source) {
    if (!m_bDeviceOpen)
        return FALSE;
    dwDestination = destination;
    dwSource = source;
    m_result = ::mixerGetLineInfoA(GetMixerObject(), this, kHandleFlags | MIXER_GETLINEINFOF_SOURCE);
    return m_result == MMSYSERR_NOERROR;
}

BOOL MixerLine::GetControls(std::vector<MixerControl>* controls) {
    if (!controls || !CanAsk())
        return FALSE;
    // The platform gives the whole list or nothing, so all of them are asked for.
    std::vector<MixerControl> all(cControls);
    // The platform steps through the array by cbmxctrl, and a MixerControl is larger than that by
    // its own members. Plain records are therefore filled first and copied into the base part of
    // each control.
    std::vector<MIXERCONTROLA> records(cControls);
    MIXERLINECONTROLSA request{};
    request.cbStruct = sizeof request;
    request.dwLineID = dwLineID;
    request.cControls = cControls;
    request.cbmxctrl = sizeof(MIXERCONTROLA);
    request.pamxctrl = records.data();
    m_result = ::mixerGetLineControlsA(GetMixerObject(), &request, kHandleFlags | MIXER_GETLINECONTROLSF_ALL);
    if (m_result != MMSYSERR_NOERROR)
        return FALSE;
    for (size_t i = 0; i < records.size(); ++i) {
        static_cast<MIXERCONTROLA&>(all[i]) = records[i];
        all[i].Attach(this, TRUE);
    }
    // Swapping only at the end leaves the caller's vector untouched when the request fails.
    controls->swap(all);
    return TRUE;
}

BOOL MixerLine::FindControlByType(DWORD type, MixerControl* control) {
    if (!control)
        return FALSE;
    // Marked as not found before anything can fail, so a control reused from an earlier lookup
    // does not still count as found.
    control->Attach(this, FALSE);
    if (!CanAsk())
        return FALSE;
    MIXERLINECONTROLSA request{};
    request.cbStruct = sizeof request;
    request.dwLineID = dwLineID;
    request.dwControlType = type;
    request.cControls = 1;
    request.cbmxctrl = sizeof(MIXERCONTROLA);
    request.pamxctrl = control;
    m_result = ::mixerGetLineControlsA(GetMixerObject(), &request, kHandleFlags | MIXER_GETLINECONTROLSF_ONEBYTYPE);
    control->Attach(this, m_result == MMSYSERR_NOERROR);
    return control->IsFound();
}

template <class Test>
BOOL MixerLine::FindControlWhere(Test test, MixerControl* control) {
    if (!control)
        return FALSE;
    control->Attach(this, FALSE);
    std::vector<MixerControl> controls;
    if (!GetControls(&controls))
        return FALSE;
    for (MixerControl& c : controls)
        if (test(c)) {
            *control = c;
            return TRUE;
        }
    return FALSE;
}

BOOL MixerLine::FindControlByClass(DWORD controlClass, MixerControl* control) {
    // The mask keeps the top four bits: a mute control's type 0x20010002 becomes 0x20000000, the
    // switch class, and so matches MIXERCONTROL_CT_CLASS_SWITCH.
    return FindControlWhere(
        [&](const MixerControl& c) { return (c.dwControlType & MIXERCONTROL_CT_CLASS_MASK) == controlClass; }, control);
}

BOOL MixerLine::FindControlByName(const char* text, MixerControl* control) {
    return FindControlWhere([&](const MixerControl& c) { return Holds(c.szName, sizeof c.szName, text); }, control);
}

void MixerLine::ShowControlNames() {
    std::vector<MixerControl> controls;
    if (!GetControls(&controls))
        return;
    CString text = "Control names are:\n";
    for (MixerControl& c : controls) {
        CString part;
        part.Format("<%s>, type 0x%x", static_cast<LPCTSTR>(c.GetName()), static_cast<unsigned>(c.dwControlType));
        text += part;
        if (c.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) {
            part.Format("; %d Multiple items", static_cast<int>(c.cMultipleItems));
            text += part;
        } else {
            text += "\n";
        }
    }
    AfxMessageBox(text);
}
