// The make-tape panel (template 814). Until tape output joins, it counts the requests.
#pragma once
#include "output/Conformer.h"

class TapeConformer : public Conformer {
public:
    TapeConformer() = default;
    ~TapeConformer() override = default;

    void OnMake() override { m_nMakes++; }
    void OnPause() override { m_nPauses++; }
    void OnCancel() override { m_nCancels++; }
};
