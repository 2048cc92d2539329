/*
 * Holds an outline as two parallel arrays, float points and a type byte for each, and moves,
 * scales or transforms the points in place. The arrays are made equally long, and none of these
 * methods changes their length. Arithmetic is done in double and stored back as float.
 */
#include "app/FPOLY.h"

#include <algorithm>

#include "imaging/D4MATRIX.h"
#include "imaging/POLYDATA.h"
#include "lang/KError.h"
#include "lang/KStrings.h"

FPOLY::FPOLY(int n) {
    // A negative count makes an empty outline.
    const size_t count = static_cast<size_t>(std::max(n, 0));
    m_points.assign(count, Point{0, 0});
    m_types.assign(count, 0);
}

void FPOLY::SetPoint(int index, uint8_t type, float x, float y) {
    if (index < 0 || index >= Count()) {
        CString text;
        load_string(text, 2340);
        k_runtime_error("%s", static_cast<const char*>(text));
    }
    m_points[static_cast<size_t>(index)] = Point{x, y};
    m_types[static_cast<size_t>(index)] = type;
}

void FPOLY::GetBounds(double bounds[4], bool yUp) const {
    double minX, minY, maxX, maxY;
    GetExtent(minX, minY, maxX, maxY);
    bounds[0] = minX;
    // For y from 2 to 8 the second and fourth values are 8 and 2 with yUp, otherwise 2 and 8. An
    // empty outline gives four zeros.
    bounds[1] = yUp ? maxY : minY;
    bounds[2] = maxX;
    bounds[3] = yUp ? minY : maxY;
}

int FPOLY::IsWellFormed() const {
    const int n = Count();
    if (n < 0 || n > 100000)
        return 0;
    // An empty outline passes; any other must start with type 6.
    return n == 0 || m_types[0] == 6;
}

FPOLY::FPOLY(const POLYDATA& path) {
    // The shortest length wins: a count of 5 with 4 points and 6 types copies 4.
    const size_t n = std::min({static_cast<size_t>(std::max(path.count, 0)), path.points.size(), path.types.size()});
    m_points.resize(n);
    m_types.assign(path.types.begin(), path.types.begin() + static_cast<std::ptrdiff_t>(n));
    for (size_t i = 0; i < n; i++)
        m_points[i] = Point{static_cast<float>(path.points[i].x), static_cast<float>(path.points[i].y)};
}

void FPOLY::Transform(const D4MATRIX& m) {
    for (Point& p : m_points) {
        // Both coordinates are copied first because p.x is overwritten before p.y is computed.
        const double x = p.x, y = p.y;
        p.x = static_cast<float>(x * m.m00 + y * m.m10 + m.m30);
        p.y = static_cast<float>(x * m.m01 + y * m.m11 + m.m31);
    }
}

bool FPOLY::GetExtent(double& minX, double& minY, double& maxX, double& maxY) const {
    if (m_points.empty()) {
        minX = minY = maxX = maxY = 0;
        return false;
    }
    // Starting from the first point rather than 0 keeps the origin out of the box of an outline
    // that lies away from it.
    minX = maxX = m_points[0].x;
    minY = maxY = m_points[0].y;
    for (const Point& p : m_points) {
        minX = std::min<double>(minX, p.x);
        maxX = std::max<double>(maxX, p.x);
        minY = std::min<double>(minY, p.y);
        maxY = std::max<double>(maxY, p.y);
    }
    return true;
}

void FPOLY::Offset(double dx, double dy) {
    for (Point& p : m_points) {
        p.x = static_cast<float>(p.x + dx);
        p.y = static_cast<float>(p.y + dy);
    }
}

void FPOLY::Scale(double sx, double sy) {
    for (Point& p : m_points) {
        p.x = static_cast<float>(p.x * sx);
        p.y = static_cast<float>(p.y * sy);
    }
}
