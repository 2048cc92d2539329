// TFCHAR: one character of a face: its code, its outline in font units (2048 per em, y up), the
// outline's box and its advance. A face-file character also keeps the picture it was traced from
// and hands out its measures scaled by the face's em scale.
#pragma once
#include <cstdint>

#include "lang/KOBJ.h"
#include "lang/KPTR.h"
#include "imaging/PIXARR.h"
#include "imaging/POLYDATA.h"

class TYPEFACE;

class TFCHAR : public KOBJ {
    DECLARE_SERIAL(TFCHAR)
    DECLARE_KCLASS(TFCHAR)
public:
    TFCHAR();
    // Made from the face's font; the constructor adds it to the face's cache.
    TFCHAR(TYPEFACE* face, unsigned code, int variant);
    // Made from a picture of the character (a face-file face): added to the face, which drops a
    // character of the same code, then traced with the tracing argument (the alpha threshold).
    TFCHAR(TYPEFACE* face, unsigned code, int variant, PIXARR* picture, int tracing);
    ~TFCHAR() override;
    void Serialize(CArchive& ar) override;

    void BuildFromFont();
    // The outline traced from the picture, placed so that the picture's origin is at 0, 0; the
    // picture's rectangle when nothing can be traced. The first character made sets the face's
    // em scale.
    void BuildFromPicture(int tracing);
    // The traced outline in glyph units (null when the picture gives none); rectangle and origin
    // receive the picture's rectangle and origin as the tracer maps them.
    POLYDATA* TracePicture(int tracing, RECT* rectangle, POINT* origin);
    // Moves the character's origin (em units): the outline moves the other way and the picture's
    // origin follows in pixels of the current raster.
    void SetOrigin(double x, double y);

    // GDI faces: the outline; face-file faces: a fresh copy scaled to em units.
    POLYDATA* GetOutline();
    double GetWidth() const;
    // {left, top, right, bottom}, y up.
    RECT GetBox();
    double GetScale() const;

    uint16_t m_code = 0;
    uint16_t m_glyphCode = 0;
    TYPEFACE* m_face = nullptr;  // not counted: the face's cache holds the character
    CString m_name;
    int m_variant = 0;
    double m_width = 0;
    double m_originX = 0;
    double m_originY = 0;
    KPTR<POLYDATA> m_outline;
    KPTR<POLYDATA> m_scaledOutline;
    RECT m_box{0, 0, 0, 0};
    RECT m_scaledBox{0, 0, 0, 0};
    KPTR<PIXARR> m_picture;
};
