// FPOLY: a path of float points with the poly-draw type bytes of the integer path it was made from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class D4MATRIX;
class POLYDATA;

class FPOLY {
public:
    struct Point {
        float x;
        float y;
    };
    FPOLY() = default;
    // n points at 0, 0 of type 0.
    explicit FPOLY(int n);
    FPOLY(const FPOLY& other) = default;
    FPOLY& operator=(const FPOLY& other) = default;
    explicit FPOLY(const POLYDATA& path);

    // An index outside the points is a command error.
    void SetPoint(int index, uint8_t type, float x, float y);

    // Every point through the matrix as a row vector.
    void Transform(const D4MATRIX& m);
    // The smallest and largest x and y of all points, control points included; false when empty.
    bool GetExtent(double& minX, double& minY, double& maxX, double& maxY) const;
    void Offset(double dx, double dy);
    void Scale(double sx, double sy);
    // The bounding box of the points (all zero when empty) as left, top, right, bottom; with yUp
    // the top is the largest y.
    void GetBounds(double bounds[4], bool yUp) const;
    // A path that begins with a move (or is empty) and has a sane number of points.
    int IsWellFormed() const;

    int Count() const { return static_cast<int>(m_points.size()); }
    const Point& GetPoint(int i) const { return m_points[static_cast<size_t>(i)]; }
    uint8_t GetType(int i) const { return m_types[static_cast<size_t>(i)]; }

private:
    std::vector<Point> m_points;
    std::vector<uint8_t> m_types;
};
