#include "output/TapeConformer.h"

IMPLEMENT_DYNAMIC(TapeConformer, Conformer)

TapeConformer::TapeConformer() : Conformer(IDD, NULL, "MAKE_TAPE_BGD") {}
