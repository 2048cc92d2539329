/*
 * Exposes the box, its effects and its scene detector as flat functions over opaque handles. Each
 * call converts its handle back to the object and returns the member's result unchanged, with no
 * null check on the way. A box comes first, and effects and detectors are then created on it. Each
 * of the three kinds has its own destroy function.
 */
#include "KestorFunctions.h"

#include <new>

#include "KestorCallbackDetect.h"
#include "KestorEffect.h"
#include "KestorPlus.h"

namespace {
// A handle is a box; the members of KestorPlus work on it as well, since it adds no state.
Kestor* K(KestorStruct* box) { return reinterpret_cast<Kestor*>(box); }
// The downcast holds because krCreate makes every box a KestorPlus. K reinterprets the address
// without adjusting it, so Kestor must remain at the very start of KestorPlus.
KestorPlus* P(KestorStruct* box) { return static_cast<KestorPlus*>(K(box)); }
}  // namespace

extern "C" {

// A failed allocation gives a null handle instead of an exception that plain C callers could not
// catch. The caller has to test for it, since the other box functions use the handle directly.
KestorStruct* krCreate(KR_VIDEO_STANDARD standard, KR_VIDEO_FORMAT format) {
    return reinterpret_cast<KestorStruct*>(new (std::nothrow) KestorPlus(standard, format));
}

// Deletes through KestorPlus, the type that krCreate allocated; a null handle does nothing.
// Effects and detectors hold the box's hardware pointer, so they should be finished with before
// the box goes.
void krDestroy(KestorStruct* box) { delete P(box); }
int krSetVideoStandard(KestorStruct* box, KR_VIDEO_STANDARD standard) { return K(box)->SetVideoStandard(standard); }
KR_VIDEO_STANDARD krGetVideoStandard(KestorStruct* box) { return K(box)->GetVideoStandard(); }
int krSetVideoFormat(KestorStruct* box, KR_VIDEO_FORMAT format) { return K(box)->SetVideoFormat(format); }
KR_VIDEO_FORMAT krGetVideoFormat(KestorStruct* box) { return K(box)->GetVideoFormat(); }
int krSetVideoMode(KestorStruct* box, KR_VIDEO_MODE mode) { return K(box)->SetVideoMode(mode); }
KR_VIDEO_MODE krGetVideoMode(KestorStruct* box) { return K(box)->GetVideoMode(); }
int krSetVideoSync(KestorStruct* box, KR_VIDEO_SYNC sync) { return K(box)->SetVideoSync(sync); }
KR_VIDEO_SYNC krGetVideoSync(KestorStruct* box) { return K(box)->GetVideoSync(); }
int krSetParallelPort(KestorStruct* box, unsigned short port, const char* name) { return K(box)->SetParallelPort(port, name); }
unsigned short krGetParallelPort(KestorStruct* box) { return K(box)->GetParallelPort(); }
int krGetParallelPortAddress(KestorStruct* box, const char* name) { return K(box)->GetParallelPortAddress(name); }
// The argument of Open is fixed at 1, so flat callers cannot choose another value.
int krOpen(KestorStruct* box) { return K(box)->Open(1); }
// Closing does not free the object; the handle remains valid until krDestroy.
int krClose(KestorStruct* box) { return K(box)->Close(); }
int krGetErrorCode(KestorStruct* box) { return K(box)->GetErrorCode(); }
const char* krGetErrorString(KestorStruct* box) { return K(box)->GetErrorString(); }
int krGetWidth(KestorStruct* box) { return K(box)->GetWidth(); }
int krGetHeight(KestorStruct* box) { return K(box)->GetHeight(); }
int krGetPiconWidth(KestorStruct* box) { return K(box)->GetPiconWidth(); }
int krGetPiconHeight(KestorStruct* box) { return K(box)->GetPiconHeight(); }
int krGrabFrame(KestorStruct* box, int wait, int singleField) { return K(box)->GrabFrame(wait, singleField); }
int krGrabPicon(KestorStruct* box, int wait) { return K(box)->GrabPicon(wait); }

int krReadBitmap(KestorStruct* box, BITMAPINFO* info, unsigned char* bits, int scale, KR_COLOR_SPACE space,
                 KR_PROGRESS progress) {
    return K(box)->ReadBitmap(info, bits, scale, space, progress);
}

int krWriteBitmap(KestorStruct* box, BITMAPINFO* info, unsigned char* bits, int scale, KR_COLOR_SPACE space,
                  KR_PROGRESS progress) {
    return K(box)->WriteBitmap(info, bits, scale, space, progress);
}

int krWriteAlpha(KestorStruct* box, BITMAPINFO* info, unsigned char* bits, int scale, KR_PROGRESS progress) {
    return K(box)->WriteAlpha(info, bits, scale, progress);
}

int krSetAlpha(KestorStruct* box, int level) { return K(box)->SetAlpha(level); }
int krSetGraphicFade(KestorStruct* box, int level) { return K(box)->SetGraphicFade(level); }
int krSetImageFade(KestorStruct* box, int level) { return K(box)->SetImageFade(level); }
int krSetPosition(KestorStruct* box, int x, int y) { return K(box)->SetPosition(x, y); }
int krSetEncoderBars(KestorStruct* box, int on) { return K(box)->SetEncoderBars(on); }
int krSendEncoderCommand(KestorStruct* box, int subaddress, int value) { return K(box)->SendEncoderCommand(subaddress, value); }
int krSendDecoderCommand(KestorStruct* box, int subaddress, int value) { return K(box)->SendDecoderCommand(subaddress, value); }
void krSetEcpMode(KestorStruct* box, int on) { K(box)->SetEcpMode(on); }
int krIsEcp(KestorStruct* box) { return K(box)->IsEcp(); }

// The box is dereferenced here, so it must not be null, while the result may be null when memory
// runs out. The new effect starts with reset transitions; the usual order is the two set calls,
// krLoad, then the run calls.
KestorEffect* krCreateEffect(KestorStruct* box) { return new (std::nothrow) KestorEffect(*K(box)); }
void krDestroyEffect(KestorEffect* effect) { delete effect; }

int krSetInEffect(KestorEffect* effect, int duration, KR_WIPE_TYPE wipe, KR_SLIDE_TYPE slide, KR_FADE_TYPE fade,
                  int endFlag) {
    return effect->SetInEffect(duration, wipe, slide, fade, endFlag);
}

int krSetOutEffect(KestorEffect* effect, int duration, KR_WIPE_TYPE wipe, KR_SLIDE_TYPE slide, KR_FADE_TYPE fade,
                   int endFlag) {
    return effect->SetOutEffect(duration, wipe, slide, fade, endFlag);
}

// Shows a single state at once without needing krLoad. It can replace the loaded field list with a
// still one, so call krLoad again before running the effect.
int krShowInStep(KestorEffect* effect, int step) { return effect->ShowInStep(step); }
int krShowOutStep(KestorEffect* effect, int step) { return effect->ShowOutStep(step); }
// Returns 0 when the transitions need more fields than the list can hold; shorter durations need
// fewer.
int krLoad(KestorEffect* effect) { return effect->Load(); }
int krRunInEffect(KestorEffect* effect) { return effect->RunInEffect(); }
int krRunOutEffect(KestorEffect* effect) { return effect->RunOutEffect(); }

// A null callback is allowed: the detector then answers 1 for each frame and goes on.
KestorDetect* krCreateDetect(KestorStruct* box, KR_SCENE_CALLBACK callback) {
    // The pointer keeps the derived type because SetupKestor is not a member of KestorDetect, the
    // type handed to the caller.
    auto* detect = new (std::nothrow) KestorCallbackDetect(*K(box), callback);
    // A failed setup still returns a detector, so a non-null handle does not prove success; ask
    // krGetErrorCode on the box.
    if (detect)
        detect->SetupKestor();  // its result is the box's error code
    return detect;
}

// The virtual destructor of KestorDetect lets this delete the derived detector through its base
// pointer. Null is accepted.
void krDestroyDetect(KestorDetect* detect) { delete detect; }

// The result is 1 for any values, so it does not tell whether they make sense.
int krDetectSetSensitivity(KestorDetect* detect, int threshold, int darkLevel, int clip, int count) {
    return detect->SetSensitivity(threshold, darkLevel, clip, count);
}

// Blocks the calling thread until a cut, a stop or a failure. Because 0 covers both of the latter,
// the box's error code is needed to tell them apart.
int krDetectScene(KestorDetect* detect) { return detect->DetectScene(); }

}  // extern "C"

// These stay outside the extern "C" block because the header declares them with C++ linkage, and
// the two must agree. They use P because they call members of KestorPlus.
unsigned char krRestartStreaming(KestorStruct* box) { return P(box)->RestartStreaming(); }
int krSetStreamingMode(KestorStruct* box, int mode) { return P(box)->SetStreamingMode(mode); }
int krSetNibbleStreaming(KestorStruct* box) { return P(box)->SetNibbleStreaming(); }
int krSetChewStreaming(KestorStruct* box) { return P(box)->SetChewStreaming(); }
int krCloseLptFile(KestorStruct* box) { return P(box)->CloseLptFile(); }
int krOpenLptFile(KestorStruct* box) { return P(box)->OpenLptFile(); }
int krOpenWithoutLptOpen(KestorStruct* box) { return P(box)->OpenWithoutLptOpen(); }
