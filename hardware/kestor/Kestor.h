// The box as the library exports it: the KR_ enumerations, the error codes (each also the id of its
// text in the library's string table) and the box class. A box is a thin facade over its engine;
// callers that share one between threads bracket their work with KestorLock.
#pragma once
#include "windows.h"

#define KESTOR_API __attribute__((visibility("default")))

class CMutex;
class KestorHardware;

// Each enumeration is a 32-bit int, as callers pass it: any value of theirs is one of its values,
// and the library answers the unnamed ones as it documents (an unknown wipe is no wipe, any
// standard other than NTSC is PAL).
enum KR_VIDEO_STANDARD : int { KR_NTSC = 0, KR_PAL = 1 };
enum KR_VIDEO_FORMAT : int { KR_INPUT_1 = 0, KR_INPUT_2 = 1, KR_INPUT_OFF = 2 };
enum KR_VIDEO_MODE : int { KR_VIDEO_ONLY = 0, KR_GRAPHIC_ONLY = 1, KR_GRAPHIC_OVER_VIDEO = 2 };
enum KR_VIDEO_SYNC : int { KR_LIVE = 0, KR_TAPE = 1, KR_REVIEW = 2 };
enum KR_COLOR_SPACE : int { KR_RGB = 0, KR_YUV = 1, KR_LUMINANCE = 2 };
enum KR_PARALLEL_PORT_TYPE : int { KR_NIBBLE = 0, KR_BYTE = 1, KR_ECP = 2, KR_NOT_OPEN = 4 };
enum KR_WIPE_TYPE : int {
    KR_WIPE_UP = 0,
    KR_WIPE_DOWN = 1,
    KR_WIPE_LEFT = 2,
    KR_WIPE_RIGHT = 3,
    KR_WIPE_TOP_LEFT_CORNER = 4,
    KR_WIPE_TOP_RIGHT_CORNER = 5,
    KR_WIPE_BOTTOM_LEFT_CORNER = 6,
    KR_WIPE_BOTTOM_RIGHT_CORNER = 7,
    KR_WIPE_TOP_LEFT_SIDES = 8,
    KR_WIPE_TOP_RIGHT_SIDES = 9,
    KR_WIPE_BOTTOM_LEFT_SIDES = 10,
    KR_WIPE_BOTTOM_RIGHT_SIDES = 11,
    KR_WIPE_HORIZONTAL_OUT = 12,
    KR_WIPE_VERTICAL_OUT = 13,
    KR_WIPE_CENTER_OUT = 14,
    KR_WIPE_HORIZONTAL_IN = 15,
    KR_WIPE_VERTICAL_IN = 16,
    KR_WIPE_CENTER_IN = 17,
    KR_WIPE_ALPHA = 18,
    KR_WIPE_BETA = 19,
    KR_NO_WIPE = 20,
    KR_WIPE_GAMMA = 21,
};
enum KR_SLIDE_TYPE : int {
    KR_SLIDE_UP = 0,
    KR_SLIDE_DOWN = 1,
    KR_SLIDE_LEFT = 2,
    KR_SLIDE_RIGHT = 3,
    KR_SLIDE_UP_LEFT = 4,
    KR_SLIDE_UP_RIGHT = 5,
    KR_SLIDE_DOWN_LEFT = 6,
    KR_SLIDE_DOWN_RIGHT = 7,
    KR_NO_SLIDE = 8,
};
enum KR_FADE_TYPE : int {
    KR_FADE_GRAPHIC_IN = 0,
    KR_FADE_GRAPHIC_OUT = 1,
    KR_FADE_VIDEO_IN = 2,
    KR_FADE_VIDEO_OUT = 3,
    KR_FADE_BOTH_IN = 4,
    KR_FADE_BOTH_OUT = 5,
    KR_NO_FADE = 6,
};
// The chroma keyer's mode: 0 corrects the chroma, 1 keys on it, 2 replaces it.
enum VLCOLOR_MODE_TYPE : int { VLCOLOR_CORRECT = 0, VLCOLOR_KEY = 1, VLCOLOR_REPLACE = 2 };

enum {
    KR_ERR_NONE = 5100,
    KR_ERR_NO_HARDWARE = 5101,
    KR_ERR_INTERNAL = 5102,
    KR_ERR_NO_RBF_FILE = 5103,
    KR_ERR_EFFECT_TOO_LONG = 5104,
    KR_ERR_INVALID_BITMAP = 5105,
    KR_ERR_PORT = 5107,
    KR_ERR_CANCELLED = 5108,
    KR_ERR_GRAB_TIMEOUT = 5109,
    KR_ERR_GRAB_PROTOCOL = 5110,
    KR_ERR_PORT_IN_USE = 5111,
    KR_ERR_NO_PORT = 5112,
};

typedef int (*KR_PROGRESS)(double done);

class KESTOR_API Kestor {
public:
    Kestor(KR_VIDEO_STANDARD standard = KR_NTSC, KR_VIDEO_FORMAT format = KR_INPUT_1);
    ~Kestor();
    // Two facades must never own one engine.
    Kestor(const Kestor&) = delete;
    Kestor& operator=(const Kestor&) = delete;

    int SetVideoStandard(KR_VIDEO_STANDARD standard);
    KR_VIDEO_STANDARD GetVideoStandard();
    int SetVideoFormat(KR_VIDEO_FORMAT format);
    KR_VIDEO_FORMAT GetVideoFormat();
    int SetVideoMode(KR_VIDEO_MODE mode);
    KR_VIDEO_MODE GetVideoMode();
    int SetVideoSync(KR_VIDEO_SYNC sync);
    KR_VIDEO_SYNC GetVideoSync();
    int SetParallelPort(unsigned short port, const char* name);
    unsigned short GetParallelPort();
    int GetParallelPortAddress(const char* name);
    int Open(int claimLpt);
    int Close();
    int GetErrorCode();
    const char* GetErrorString();
    int GetWidth();
    int GetHeight();
    int GetPiconWidth();
    int GetPiconHeight();
    int GrabFrame(int wait, int singleField);
    int GrabPicon(int wait);
    int ReadBitmap(BITMAPINFO* info, unsigned char* bits, int scale, KR_COLOR_SPACE space, KR_PROGRESS progress);
    int WriteBitmap(BITMAPINFO* info, unsigned char* bits, int scale, KR_COLOR_SPACE space, KR_PROGRESS progress);
    int WriteAlpha(BITMAPINFO* info, unsigned char* bits, int scale, KR_PROGRESS progress);
    int SetAlpha(int level);
    int SetGraphicFade(int level);
    int SetImageFade(int level);
    int SetPosition(int x, int y);
    int SetEncoderBars(int on);
    int SendEncoderCommand(int subaddress, int value);
    int SendDecoderCommand(int subaddress, int value);
    void SetEcpMode(int on);
    int IsEcp();
    int TestForKavlo400Mixer();
    KR_PARALLEL_PORT_TYPE GetParallelPortType();
    int Lock();
    int Unlock();

protected:
    // The effect and detector facades work on this box's engine.
    friend class KestorEffect;
    friend class KestorDetect;
    CMutex* m_pMutex;
    KestorHardware* m_pHardware;
};
