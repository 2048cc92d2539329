// One control of a mixer line as the platform describes it (type, names, bounds, item count), with
// the line it was found on, and the operations on its values: switches, volumes in percent of the
// bounds, peak readings and the items of a list control. Every operation answers non-zero on
// success and fails at once when the control was not found.
#pragma once
#include <afx.h>
#include <windows.h>
#include <mmsystem.h>

class MixerLine;

class MixerControl : public tagMIXERCONTROLA {
public:
    // Only so many items of a list control are read; a longer list matches nothing.
    enum { kMaxListItems = 8 };

    MixerControl();

    BOOL IsFound() const { return m_bFound; }
    CString GetName() const;
    // Set by the line's lookups.
    void Attach(const MixerLine* line, BOOL found);
    const MixerLine* GetLine() const { return m_pLine; }

    // Switches: reads the value, then writes one channel.
    BOOL SetBoolean(BOOL value);
    BOOL GetBoolean(BOOL* value);
    // The value itself; 0 when it cannot be read.
    BOOL GetBooleanValue();

    // Volumes in percent of the bounds. Left-only writes two channels, the right one at 0.
    BOOL SetVolume(int percent, BOOL leftOnly);
    // A control whose bounds are equal has no scale: 50 and failure.
    BOOL GetVolume(int* percent);
    // A meter's reading as a part of its bound on its side, 0 to 1.
    BOOL GetPeak(double* peak);

    // List controls: items match when their upper-cased text holds the upper-cased name.
    // Exclusive select gives the matching items the value and all others 0; select leaves the
    // others alone unless exclusive. Nothing is written when no item matched (failure).
    BOOL ExclusiveSelect(const char* name, BOOL value);
    BOOL Select(const char* name, BOOL value, BOOL exclusive);
    // The state of the first matching item; 0 when none matches.
    BOOL GetItemState(const char* name);
    // Whether some item matches.
    BOOL HasItem(const char* name);
    // The first selected item's name in upper case.
    BOOL GetSelectedItemName(CString* name);

private:
    // Reads the first items' texts and states.
    BOOL ReadList(MIXERCONTROLDETAILS_LISTTEXTA* texts, MIXERCONTROLDETAILS_BOOLEAN* states, DWORD* items);
    // The index of the first item matching the name, -1 when none does or the list cannot be read.
    int FindItem(const char* name, BOOL* state);
    MIXERCONTROLDETAILS Details(DWORD channels, DWORD items, DWORD itemSize, void* data) const;
    // The platform's get (values or list texts) and set of the details.
    BOOL Fetch(MIXERCONTROLDETAILS* details, DWORD query) const;
    BOOL Store(MIXERCONTROLDETAILS* details) const;
    HMIXEROBJ Object() const;

    BOOL m_bFound;
    const MixerLine* m_pLine;
};
