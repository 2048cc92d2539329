// The wrapper of the tee: makes the filter, adds it to the graph and adds its outputs.
#pragma once
#include "media/EFilter.h"
#include "model/RefPtr.h"

struct ITee;

class ETee : public EFilter {
public:
    ETee();
    // Does the work of Create; a failed interface query is raised.
    explicit ETee(EGraphBuilder& graph);
    ETee(const ETee& other);
    ETee& operator=(const ETee& other);
    ~ETee() override;

    int Create(EGraphBuilder& graph);
    const char* FilterName() override { return "Tee"; }
    void Release() override;
    // One more output; a failure is traced.
    void AddPin();
    void DropSamples(DWORD a, DWORD b, DWORD c);

    ITee* GetInterface() const { return m_pTee; }

private:
    RefPtr<ITee> m_pTee;
};
