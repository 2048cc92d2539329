/*
 * Creates the scene detect filter in a graph and passes calls on to its ISceneDetect interface.
 * Create must have succeeded before the other calls have an effect; without the interface they do
 * nothing or only report E_POINTER, and do not raise for it.
 */
#include "media/ESceneDetect.h"

#include "media/MediaTypes.h"
#include "media/SceneDetectFilter.h"
#include "media/WrapperUtil.h"

using namespace wrapper_util;

ESceneDetect::ESceneDetect() = default;

ESceneDetect::ESceneDetect(EGraphBuilder& graph) { Create(graph); }

// A copy shares the same filter and interface, so clearing the scenes through one clears them for
// both.
ESceneDetect::ESceneDetect(const ESceneDetect& other) = default;

ESceneDetect& ESceneDetect::operator=(const ESceneDetect& other) = default;

ESceneDetect::~ESceneDetect() = default;

int ESceneDetect::Create(EGraphBuilder& graph) {
    return CreateOwn<SceneDetectFilter>(*this, graph, IID_ISceneDetect, m_pSceneDetect, "ISceneDetect");
}

void ESceneDetect::ClearSceneArray() {
    CheckHResult(m_pSceneDetect ? m_pSceneDetect->ClearSceneArray() : E_POINTER, "ISceneDetect:ClearSceneArray",
                 FALSE);
}

void ESceneDetect::GetSceneArray(std::vector<DWORD>* scenes) {
    CheckHResult(m_pSceneDetect ? m_pSceneDetect->GetSceneArray(scenes) : E_POINTER, "ISceneDetect:GetSceneArray",
                 FALSE);
}

// A missing filter is passed over silently here, as in Stop and SetTapeSync.
void ESceneDetect::Start() {
    if (m_pSceneDetect)
        m_pSceneDetect->Start();
}

void ESceneDetect::Stop() {
    if (m_pSceneDetect)
        m_pSceneDetect->Stop();
}

int ESceneDetect::GetNewSceneDib(Dib* picture, int* frame) {
    if (!m_pSceneDetect)
        return 0;
    // CheckHResult answers nonzero on failure, so its result is turned round to give 1 for
    // success.
    return CheckHResult(m_pSceneDetect->GetNewSceneDib(picture, frame), "ISceneDetect:GetNewSceneDib", FALSE) ? 0
                                                                                                              : 1;
}

void ESceneDetect::SetTapeSync(TapeSync* sync) {
    if (m_pSceneDetect)
        m_pSceneDetect->SetTapeSync(sync);
}
