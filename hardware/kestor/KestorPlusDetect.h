// Scene detection with the single sampling steps exposed, for callers that analyse the raw
// luminance samples themselves.
#pragma once
#include "KestorDetect.h"

class KESTOR_API KestorPlusDetect : public KestorDetect {
public:
    explicit KestorPlusDetect(Kestor& box);

    unsigned char* GetBuffer(int i);
    int SamplesPerLine();
    int SampleLines();
    int SetupKestor();
    int StartSampleGrab();
    int FinishSampleGrab();
    void ReadSample();
};
