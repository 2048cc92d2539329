// RASTER: the pixel rectangle (left and top 0) and display aspect that titles are rendered for.
// One global output raster, empty until start-up computes it from the output board.
#pragma once
#include <afx.h>
#include <windows.h>

class RASTER {
public:
    void SetSize(int width, int height, double aspectRatio);
    void Init(int width, int height, double aspectRatio) { SetSize(width, height, aspectRatio); }
    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
    // The shape of one pixel on the display: height x aspect / width (1 without a width).
    double GetPixelAspect() const { return Width() > 0 ? Height() * aspect / Width() : 1.0; }
    BOOL IsEmpty() const { return rect.right == rect.left || rect.bottom == rect.top || aspect == 0; }
    // Same size and aspect (within 1e-6).
    BOOL Equals(const RASTER& other) const;
    // int32 width, int32 height, double aspect; loading puts left and top at 0.
    void Serialize(CArchive& ar);
    void Assign(const RASTER& other) { *this = other; }
    void SetWidth(int width) { rect.right = rect.left + width; }
    void SetHeight(int height) { rect.bottom = rect.top + height; }
    void SetAspect(double aspectRatio) { aspect = aspectRatio; }
    // The standard raster n (1..10); any other n gives 0 x 0 at 4:3.
    void SetFromStandard(int n);
    // -1 for an empty raster; the first standard of the same size at exactly 4/3 or 16/9, else 0.
    int GetVideoStandard() const;
    // One of the standards 1..10.
    BOOL IsStandard() const { return GetVideoStandard() > 0; }
    // Whether the raster is standard n (1..10): its width, height and exact aspect.
    BOOL IsStandard(int n) const;
    BOOL IsVga() const { return IsStandard(1); }
    BOOL IsNtsc() const { return IsStandard(2); }
    BOOL IsPal() const { return IsStandard(3); }
    BOOL IsPalVga() const { return IsStandard(4); }
    BOOL IsNtsc16x9() const { return IsStandard(5); }
    BOOL IsPal16x9() const { return IsStandard(6); }
    BOOL IsNtsc480() const { return IsStandard(7); }
    BOOL IsPal572() const { return IsStandard(8); }
    BOOL IsPal572_16x9() const { return IsStandard(9); }
    BOOL IsNtsc480_16x9() const { return IsStandard(10); }

    RECT rect = {0, 0, 0, 0};
    double aspect = 0;

    // The output raster titles are rendered for.
    static RASTER& Current();
};

// Fields per second of the output: 60 for rasters of at most 500 lines, else 50 (@fieldspersec).
int GetFieldRate();
void SetFieldRate(int rate);
// Pixels of the output raster in canvas units: across (dots) and up (lines); 0 without a raster.
double DotsToUnits(double dots);
double LinesToUnits(double lines);
// The output raster as the board's settings give it: the canvas keeps its height (6 units when it
// has none) and takes the aspect, and a resolution the preferences took as 6 for want of a raster
// becomes the number of lines. The preferences then place their safe-title box again.
void ComputeOutputRaster(int width, int height, double aspect);
// @dots and @lines: the output raster's width and height.
void register_raster_sysvars();
