// POLYDATA: an integer path of points with the platform's poly-draw types (PT_MOVETO 6,
// PT_LINETO 2, PT_BEZIERTO 4; PT_CLOSEFIGURE, bit 0, closes a figure).
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "lang/KOBJ.h"

class POLYDATA : public KOBJ {
    DECLARE_SERIAL(POLYDATA)
    DECLARE_KCLASS(POLYDATA)
public:
    POLYDATA();
    explicit POLYDATA(int n);
    POLYDATA(const POLYDATA& other);

    KOBJ* Dup() const override;
    void Serialize(CArchive& ar) override;
    void TakeContents(KOBJ* source) override;

    // An index outside the path is a K error; nothing is stored.
    void SetPoint(int index, int type, int x, int y);
    void AddPoint(int type, int x, int y);
    void AppendPoint(int type, int x, int y);
    // A lineto back to the first point when the last differs from it.
    void CloseWithLine();
    // A new path: this one's points, then the other's.
    POLYDATA* Concatenate(const POLYDATA& other) const;

    int count = 0;
    int next = 0;
    std::vector<POINT> points;
    std::vector<uint8_t> types;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};
