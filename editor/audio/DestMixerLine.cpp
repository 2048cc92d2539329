/*
 * Picks a destination by fetching one after another until a name fits; the outcome is kept in
 * m_bFound.
 */
#include "audio/DestMixerLine.h"

#include <cstring>

#include "audio/MixerDevice.h"

DestMixerLine::DestMixerLine(MixerDevice& device, DWORD destination) : MixerLine(device) {
    m_bFound = FetchDestination(destination);
}

DestMixerLine::DestMixerLine(MixerDevice& device, Purpose purpose) : MixerLine(device) { SelectDestination(purpose); }

BOOL DestMixerLine::FindByName(const char* text) {
    const DWORD count = m_device.GetDestinationCount();
    for (DWORD d = 0; d < count; ++d)
        if (FetchDestination(d) && GetName().Find(text) >= 0)
            return m_bFound = TRUE;
    return m_bFound = FALSE;
}

BOOL DestMixerLine::SelectDestination(int purpose) {
    // The match is partial and case-sensitive: "Rec" fits "Recording Control" but not "record".
    if (FindByName(purpose ? "Rec" : "Vol"))
        return TRUE;
    return m_bFound = FetchDestination(purpose ? 1 : 0);
}
