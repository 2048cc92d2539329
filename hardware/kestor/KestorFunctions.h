// The flat functions of the box for callers that cannot use the classes (the capture driver's
// thunk library). A handle is a box made by krCreate; each function calls the member of its name.
// krRestartStreaming .. krOpenWithoutLptOpen keep C++ names, the others plain C names: the thunk
// library imports them that way.
#pragma once
#include "Kestor.h"

struct KestorStruct;
class KestorEffect;
class KestorDetect;

extern "C" {
KESTOR_API KestorStruct* krCreate(KR_VIDEO_STANDARD standard, KR_VIDEO_FORMAT format);
KESTOR_API void krDestroy(KestorStruct* box);
KESTOR_API int krSetVideoStandard(KestorStruct* box, KR_VIDEO_STANDARD standard);
KESTOR_API KR_VIDEO_STANDARD krGetVideoStandard(KestorStruct* box);
KESTOR_API int krSetVideoFormat(KestorStruct* box, KR_VIDEO_FORMAT format);
KESTOR_API KR_VIDEO_FORMAT krGetVideoFormat(KestorStruct* box);
KESTOR_API int krSetVideoMode(KestorStruct* box, KR_VIDEO_MODE mode);
KESTOR_API KR_VIDEO_MODE krGetVideoMode(KestorStruct* box);
KESTOR_API int krSetVideoSync(KestorStruct* box, KR_VIDEO_SYNC sync);
KESTOR_API KR_VIDEO_SYNC krGetVideoSync(KestorStruct* box);
KESTOR_API int krSetParallelPort(KestorStruct* box, unsigned short port, const char* name);
KESTOR_API unsigned short krGetParallelPort(KestorStruct* box);
KESTOR_API int krGetParallelPortAddress(KestorStruct* box, const char* name);
KESTOR_API int krOpen(KestorStruct* box);
KESTOR_API int krClose(KestorStruct* box);
KESTOR_API int krGetErrorCode(KestorStruct* box);
KESTOR_API const char* krGetErrorString(KestorStruct* box);
KESTOR_API int krGetWidth(KestorStruct* box);
KESTOR_API int krGetHeight(KestorStruct* box);
KESTOR_API int krGetPiconWidth(KestorStruct* box);
KESTOR_API int krGetPiconHeight(KestorStruct* box);
KESTOR_API int krGrabFrame(KestorStruct* box, int wait, int singleField);
KESTOR_API int krGrabPicon(KestorStruct* box, int wait);
KESTOR_API int krReadBitmap(KestorStruct* box, BITMAPINFO* info, unsigned char* bits, int scale, KR_COLOR_SPACE space,
                            KR_PROGRESS progress);
KESTOR_API int krWriteBitmap(KestorStruct* box, BITMAPINFO* info, unsigned char* bits, int scale, KR_COLOR_SPACE space,
                             KR_PROGRESS progress);
KESTOR_API int krWriteAlpha(KestorStruct* box, BITMAPINFO* info, unsigned char* bits, int scale, KR_PROGRESS progress);
KESTOR_API int krSetAlpha(KestorStruct* box, int level);
KESTOR_API int krSetGraphicFade(KestorStruct* box, int level);
KESTOR_API int krSetImageFade(KestorStruct* box, int level);
KESTOR_API int krSetPosition(KestorStruct* box, int x, int y);
KESTOR_API int krSetEncoderBars(KestorStruct* box, int on);
KESTOR_API int krSendEncoderCommand(KestorStruct* box, int subaddress, int value);
KESTOR_API int krSendDecoderCommand(KestorStruct* box, int subaddress, int value);
KESTOR_API void krSetEcpMode(KestorStruct* box, int on);
KESTOR_API int krIsEcp(KestorStruct* box);

// Effects on a box, played by the box itself.
KESTOR_API KestorEffect* krCreateEffect(KestorStruct* box);
KESTOR_API void krDestroyEffect(KestorEffect* effect);
KESTOR_API int krSetInEffect(KestorEffect* effect, int duration, KR_WIPE_TYPE wipe, KR_SLIDE_TYPE slide,
                             KR_FADE_TYPE fade, int endFlag);
KESTOR_API int krSetOutEffect(KestorEffect* effect, int duration, KR_WIPE_TYPE wipe, KR_SLIDE_TYPE slide,
                              KR_FADE_TYPE fade, int endFlag);
KESTOR_API int krShowInStep(KestorEffect* effect, int step);
KESTOR_API int krShowOutStep(KestorEffect* effect, int step);
KESTOR_API int krLoad(KestorEffect* effect);
KESTOR_API int krRunInEffect(KestorEffect* effect);
KESTOR_API int krRunOutEffect(KestorEffect* effect);

// Scene detection on a box. The callback sees each sampled frame and returns 0 to stop; without one
// the detection runs until a cut.
typedef int (*KR_SCENE_CALLBACK)(int frame);
KESTOR_API KestorDetect* krCreateDetect(KestorStruct* box, KR_SCENE_CALLBACK callback);
KESTOR_API void krDestroyDetect(KestorDetect* detect);
KESTOR_API int krDetectSetSensitivity(KestorDetect* detect, int threshold, int darkLevel, int clip, int count);
KESTOR_API int krDetectScene(KestorDetect* detect);
}

KESTOR_API unsigned char krRestartStreaming(KestorStruct* box);
KESTOR_API int krSetStreamingMode(KestorStruct* box, int mode);
KESTOR_API int krSetNibbleStreaming(KestorStruct* box);
KESTOR_API int krSetChewStreaming(KestorStruct* box);
KESTOR_API int krCloseLptFile(KestorStruct* box);
KESTOR_API int krOpenLptFile(KestorStruct* box);
KESTOR_API int krOpenWithoutLptOpen(KestorStruct* box);
