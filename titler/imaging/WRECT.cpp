#include "imaging/WRECT.h"

#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"

void WRECT::FromIrect(const RECT& r) {
    Set(r.left, r.top, r.right, r.bottom);
}

void WRECT::FromIrectMatrix(const RECT& r, const D4MATRIX& m) {
    D2POINT a{static_cast<double>(r.left), static_cast<double>(r.top)};
    D2POINT b{static_cast<double>(r.right), static_cast<double>(r.bottom)};
    a.Transform(m);
    b.Transform(m);
    Set(a.x, a.y, b.x, b.y);
}

void WRECT::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << left << top << right << bottom;
    else
        ar >> left >> top >> right >> bottom;
}
