// Where every skinned window puts its children, for the narrow and the wide skin, and the skin
// colours matched to the application palette. Least form: the members the controls use so far.
#pragma once
#include <afxwin.h>

class ScreenLayout {
public:
    ScreenLayout();
    ~ScreenLayout() {}

    // Computes the geometry for the skin of the chosen screen size.
    void Calculate(BOOL useFrameClient);
    // Every skin colour as the nearest colour of the application palette, with the palette flag.
    void LoadColors();

    const RECT* GetCaliperRect1() const { return &m_caliperRect1; }
    int GetPlayerProgressSmoothing() const { return m_playerProgressSmoothing; }

    COLORREF GetTimeEditColor1() const { return m_timeEditColor1; }
    COLORREF GetCamcorderColor1() const { return m_camcorderColor1; }
    COLORREF GetAudioToolColor2() const { return m_audioToolColor2; }
    COLORREF GetCaliperColor1() const { return m_caliperColor1; }
    COLORREF GetAudioToolColor3() const { return m_audioToolColor3; }
    COLORREF GetTransparentColor() const { return static_cast<COLORREF>(-1); }

private:
    int m_computed;
    RECT m_caliperRect1;
    int m_playerProgressSmoothing;
    COLORREF m_timeEditColor1;
    COLORREF m_camcorderColor1;
    COLORREF m_audioToolColor2;
    COLORREF m_caliperColor1;
    COLORREF m_audioToolColor3;
};
