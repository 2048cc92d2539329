// The make-tape panel of the make-movie window (dialog template 814). Making the tape itself joins
// with the tape maker; until then the panel's make, pause and cancel are the base's.
#pragma once
#include "output/Conformer.h"

class TapeConformer : public Conformer {
    DECLARE_DYNAMIC(TapeConformer)
public:
    enum { IDD = 814 };

    TapeConformer();
};
