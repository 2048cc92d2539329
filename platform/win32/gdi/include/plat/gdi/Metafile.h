// Writing enhanced metafiles (the platform's own record format, as SetEnhMetaFileBits reads it):
// how the program's shape resources and the tests make their metafiles.
#pragma once
#include <cstdint>
#include <vector>

#include "windef.h"

namespace plat::gdi {

// Records in logical units of a device of 96 pixels per inch; the frame is the picture's box in
// those units (right and bottom inclusive, as the header keeps it).
class EmfBuilder {
public:
    explicit EmfBuilder(const RECT& frame);

    void Polygon(const std::vector<POINT>& points);
    void Polyline(const std::vector<POINT>& points);
    void PolyPolygon(const std::vector<std::vector<POINT>>& polygons);
    void Rectangle(const RECT& box);
    void Ellipse(const RECT& box);
    void MoveTo(POINT p);
    void LineTo(POINT p);
    void PolyBezierTo(const std::vector<POINT>& points);
    void BeginPath();
    void EndPath();
    void CloseFigure();
    void FillPath();
    void SetPolyFillMode(int mode);
    // Object records: index 1 upwards in the metafile's own handle table.
    void CreatePen(uint32_t index, int style, int width, COLORREF color);
    void CreateBrush(uint32_t index, COLORREF color);
    void SelectObject(uint32_t index);  // ENHMETA_STOCK_OBJECT | stock index for stock objects
    void DeleteObject(uint32_t index);
    void SetBkColor(COLORREF color);
    // Any record: its type and its body after the 8-byte record head.
    void Record(uint32_t type, const std::vector<uint8_t>& body);

    // The finished metafile: header, records, end record.
    std::vector<uint8_t> Finish() const;

private:
    RECT frame_;
    RECT bounds_{0, 0, -1, -1};
    uint32_t handles_ = 1;
    uint32_t records_ = 0;
    std::vector<uint8_t> body_;
    void Grow(POINT p);
};

}  // namespace plat::gdi
