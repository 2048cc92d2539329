// A wipe from a shape: an enhanced metafile (an "emf" resource or a file) grown from a dot in the
// centre until it covers the frame. Every pixel holds the level of the smallest shape that covers
// it, so the centre changes first. The metafile's own colours are never used: each level is drawn
// solid in its grey.
#pragma once
#include "content/Wipe.h"

class PatternWipe : public Wipe {
    DECLARE_SERIAL(PatternWipe)
public:
    PatternWipe() = default;
    PatternWipe(int nameId, double softnessStart, double softnessEnd, const CString& path, int resourceId)
        : Wipe(nameId, softnessStart, softnessEnd), m_path(path), m_nResourceId(resourceId) {}
    // The drawing objects belong to one drawing.
    PatternWipe(const PatternWipe& other)
        : Wipe(other), m_path(other.m_path), m_nResourceId(other.m_nResourceId) {}
    ~PatternWipe() override;

    static PatternWipe* PatternWipeFull(int nameId, double softnessStart, double softnessEnd, const CString& path,
                                        int resourceId);

    PatternWipe* Clone() const override { return new PatternWipe(*this); }
    // The wipe's body, the path, the resource id.
    void Serialize(CArchive& ar) override;
    // The name's text, else the path as it is.
    CString GetDisplayName(Clip* clip = NULL) override;
    int CreateAlphaDib(DibSection& pattern) override;

    // The smallest scale, within 1 %, at which the shape covers the whole pattern (1 to 32).
    double FindCoverScale(DibSection& pattern, HENHMETAFILE metafile);
    // The box, centred in the pattern, that holds the shape at the scale: its width the scale
    // times the pattern's, its height that times the aspect factor.
    CRect ScaleBox(const DibSection& pattern, double scale) const;

    const CString& GetPath() const { return m_path; }
    int GetResourceId() const { return m_nResourceId; }

private:
    void DrawGrowingShape(DibSection& pattern, HENHMETAFILE metafile);
    void DrawMetafile(CDC& dc, HENHMETAFILE metafile, const CRect& box, COLORREF colour);
    void DeleteObjects();
    static int CALLBACK PlayRecord(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int count,
                                   LPARAM param);

    CString m_path;
    int m_nResourceId = 0;
    HPEN m_hPen = NULL;
    HBRUSH m_hBrush = NULL;
};
