// A line of the mixer (a destination or one of its sources) as the platform's line record, filled
// when the line is found, with the device it belongs to. Its controls are looked up anew for
// every request: by type, by class or by a part of the name.
#pragma once
#include <afx.h>
#include <windows.h>
#include <mmsystem.h>

#include <vector>

#include "audio/MixerControl.h"

class MixerDevice;

class MixerLine : public tagMIXERLINEA {
public:
    explicit MixerLine(MixerDevice& device);
    virtual ~MixerLine() = default;
    MixerLine(const MixerLine&) = delete;
    MixerLine& operator=(const MixerLine&) = delete;

    // "Destination" or "Source".
    virtual CString GetTypeName() const = 0;
    // Finds the line whose long name holds the text (case-sensitive) and fills the record.
    virtual BOOL FindByName(const char* text) = 0;

    CString GetName() const;
    BOOL IsFound() const { return m_bFound; }
    MixerDevice& GetDevice() const { return m_device; }
    HMIXEROBJ GetMixerObject() const { return reinterpret_cast<HMIXEROBJ>(m_handle); }
    MMRESULT GetLastResult() const { return m_result; }

    // Every control of the line.
    BOOL GetControls(std::vector<MixerControl>* controls);
    BOOL FindControlByType(DWORD type, MixerControl* control);
    BOOL FindMuteControl(MixerControl* control) { return FindControlByType(MIXERCONTROL_CONTROLTYPE_MUTE, control); }
    BOOL FindVolumeControl(MixerControl* control) {
        return FindControlByType(MIXERCONTROL_CONTROLTYPE_VOLUME, control);
    }
    BOOL FindPeakMeterControl(MixerControl* control) {
        return FindControlByType(MIXERCONTROL_CONTROLTYPE_PEAKMETER, control);
    }
    BOOL FindMuxControl(MixerControl* control) { return FindControlByType(MIXERCONTROL_CONTROLTYPE_MUX, control); }
    BOOL FindMixerControl(MixerControl* control) {
        return FindControlByType(MIXERCONTROL_CONTROLTYPE_MIXER, control);
    }
    // The first control whose type is of the class (its top four bits).
    BOOL FindControlByClass(DWORD controlClass, MixerControl* control);
    // The first control whose long name holds the text (case-sensitive).
    BOOL FindControlByName(const char* text, MixerControl* control);
    // A message box listing the controls' names and types.
    void ShowControlNames();

protected:
    // The first control that passes the test.
    template <class Test>
    BOOL FindControlWhere(Test test, MixerControl* control);
    // Fetches the record of a destination or a source; false when the platform refuses.
    BOOL FetchDestination(DWORD destination);
    BOOL FetchSource(DWORD destination, DWORD source);
    // Whether requests can go to the device at all.
    BOOL CanAsk() const { return m_bDeviceOpen && cControls > 0; }

    HMIXER m_handle;
    MMRESULT m_result;
    BOOL m_bDeviceOpen;
    BOOL m_bFound;
    MixerDevice& m_device;
};
