/*
 * Fills the line record for one source of a destination, given its index or found by trying the
 * connections in order.
 */
#include "audio/SrcMixerLine.h"

#include "audio/DestMixerLine.h"

SrcMixerLine::SrcMixerLine(DestMixerLine& destination, DWORD source)
    : MixerLine(destination.GetDevice()), m_nSource(source), m_destination(destination) {
    m_bFound = destination.IsFound() && FetchSource(destination.dwDestination, source);
}

SrcMixerLine::SrcMixerLine(DestMixerLine& destination, const char* name)
    : MixerLine(destination.GetDevice()), m_destination(destination) {
    FindByName(name);
}

BOOL SrcMixerLine::FindByName(const char* text) {
    m_bFound = FALSE;
    if (!m_destination.IsFound() || !text)
        return FALSE;
    // Each try overwrites the record, so after a failed search it may describe a source that did
    // not match; IsFound tells the two apart.
    for (DWORD s = 0; s < m_destination.cConnections; ++s)
        if (FetchSource(m_destination.dwDestination, s) && GetName().Find(text) >= 0) {
            m_nSource = s;
            return m_bFound = TRUE;
        }
    return FALSE;
}
