// The wrapper of the time resampler: makes the filter, adds it to the graph and sets its grid.
#pragma once
#include "media/EFilter.h"
#include "model/RefPtr.h"

struct ITimeResampler;

class ETimeResampler : public EFilter {
public:
    ETimeResampler();
    // Does the work of Create; a failed interface query is raised.
    explicit ETimeResampler(EGraphBuilder& graph);
    ETimeResampler(const ETimeResampler& other);
    ETimeResampler& operator=(const ETimeResampler& other);
    ~ETimeResampler() override;

    int Create(EGraphBuilder& graph);
    const char* FilterName() override { return "TimeResampler"; }
    void Release() override;
    // The grid step in 100-ns units; a failure is traced.
    void SetSampleDuration(LONGLONG duration);
    // The time up to which the last frame stands at the end of the stream (0: none); a failure
    // is traced.
    void SetEndTime(LONGLONG end);

    ITimeResampler* GetInterface() const { return m_pResampler; }

private:
    RefPtr<ITimeResampler> m_pResampler;
};
