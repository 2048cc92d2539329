// The wrapper of the scene detect filter that the capture graph puts behind the capture device.
#pragma once
#include <vector>

#include "media/EFilter.h"
#include "model/RefPtr.h"

#include "model/Dib.h"
class TapeSync;
struct ISceneDetect;

class ESceneDetect : public EFilter {
public:
    ESceneDetect();
    // Does the work of Create; a failed interface query is raised.
    explicit ESceneDetect(EGraphBuilder& graph);
    ESceneDetect(const ESceneDetect& other);
    ESceneDetect& operator=(const ESceneDetect& other);
    ~ESceneDetect() override;

    int Create(EGraphBuilder& graph);
    const char* FilterName() override { return "SceneDetect"; }

    void ClearSceneArray();
    // A copy of the filter's scene array (element 0 is 0, then the scenes' frame numbers).
    void GetSceneArray(std::vector<DWORD>* scenes);
    void Start();
    void Stop();
    // The oldest uncollected scene picture into picture, its frame number (or -1) into frame;
    // 0 without a filter or on failure.
    int GetNewSceneDib(Dib* picture, int* frame);
    void SetTapeSync(TapeSync* sync);

    ISceneDetect* GetInterface() const { return m_pSceneDetect; }

private:
    RefPtr<ISceneDetect> m_pSceneDetect;
};
