// RASTER: the pixel rectangle (left and top 0) and display aspect that titles are rendered for.
// One global output raster, empty until start-up computes it from the output board.
#pragma once
#include <windows.h>

class RASTER {
public:
    void SetSize(int width, int height, double aspectRatio);
    void Init(int width, int height, double aspectRatio) { SetSize(width, height, aspectRatio); }
    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
    BOOL IsEmpty() const { return rect.right == rect.left || rect.bottom == rect.top || aspect == 0; }

    RECT rect = {0, 0, 0, 0};
    double aspect = 0;

    static RASTER& Current();
};
