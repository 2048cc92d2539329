// The box with the members the editor and the capture driver need beyond Kestor: the engine
// itself, pictures as Dib objects, the keyer switches, field waits and the streaming controls.
#pragma once
#include "Kestor.h"
#include "model/Dib.h"

class ChromaKeyer;

class KESTOR_API KestorPlus : public Kestor {
public:
    KestorPlus(KR_VIDEO_STANDARD standard = KR_NTSC, KR_VIDEO_FORMAT format = KR_INPUT_1);

    KestorHardware& GetHardware();
    int ReadDib(Dib& picture, int scale, KR_COLOR_SPACE space, KR_PROGRESS progress);
    int WriteDib(const Dib& picture, int scale, KR_COLOR_SPACE space, KR_PROGRESS progress);
    int WriteAlpha(const Dib& mask, int scale, KR_PROGRESS progress);
    using Kestor::WriteAlpha;
    // The keyer as the mixer's key source, its coefficients, and its neutral coefficients.
    int EnableChromaKeyer();
    int SetChromaKeyValues(ChromaKeyer& keyer);
    int DisableChromaKeyer();
    int FramesPerSecond();
    int FrameWait(int fields);
    unsigned char RestartStreaming();
    int SetStreamingMode(int mode);
    int SetNibbleStreaming();
    int SetChewStreaming();
    int GetFrameCaptureTime(int a, int b, int c, int d);
    int OpenLptFile();
    int CloseLptFile();
    unsigned char GetControlByte();
    int OpenWithoutLptOpen();

private:
    int StreamBase();
};
