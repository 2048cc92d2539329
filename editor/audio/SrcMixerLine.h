// A source line of a destination: made for a source index, or found by a part of its long name
// among the destination's connections.
#pragma once
#include "audio/MixerLine.h"

class DestMixerLine;

class SrcMixerLine : public MixerLine {
public:
    SrcMixerLine(DestMixerLine& destination, DWORD source);
    SrcMixerLine(DestMixerLine& destination, const char* name);

    CString GetTypeName() const override { return "Source"; }
    BOOL FindByName(const char* text) override;
    DWORD GetSourceIndex() const { return m_nSource; }
    DestMixerLine& GetDestinationLine() const { return m_destination; }

private:
    DWORD m_nSource = 0;
    DestMixerLine& m_destination;
};
