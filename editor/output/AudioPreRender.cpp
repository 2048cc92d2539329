#include "output/AudioPreRender.h"

namespace {
std::function<std::unique_ptr<ClipSoundRecorder>()> g_recorderMaker;
std::function<BOOL(Clip*)> g_discCheck;
}  // namespace

BOOL CheckCdDisc(Clip* clip) { return g_discCheck ? g_discCheck(clip) : TRUE; }

std::unique_ptr<ClipSoundRecorder> MakeClipSoundRecorder() { return g_recorderMaker ? g_recorderMaker() : nullptr; }

void SetClipSoundRecorderMaker(std::function<std::unique_ptr<ClipSoundRecorder>()> maker) {
    g_recorderMaker = std::move(maker);
}

void SetCdDiscCheck(std::function<BOOL(Clip*)> check) { g_discCheck = std::move(check); }
