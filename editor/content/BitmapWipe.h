// A wipe whose switching moments come from a grey picture, scaled to the frame: an image file (its
// dark parts change first) or a bitmap resource (its light parts change first). The transition
// album offers one for every picture of the extra-wipes folder, so users add wipes by adding
// pictures.
#pragma once
#include "content/Wipe.h"

class BitmapWipe : public Wipe {
    DECLARE_SERIAL(BitmapWipe)
public:
    BitmapWipe() = default;
    BitmapWipe(int nameId, double softnessStart, double softnessEnd, const CString& path, int resourceId)
        : Wipe(nameId, softnessStart, softnessEnd), m_path(path), m_nResourceId(resourceId) {}

    // The album's form: no name, softness 0.55 to 0.7.
    static BitmapWipe* BitmapWipeOfFile(const CString& path);
    static BitmapWipe* BitmapWipeFull(int nameId, double softnessStart, double softnessEnd, const CString& path,
                                      int resourceId);

    BitmapWipe* Clone() const override { return new BitmapWipe(*this); }
    // The wipe's body, the path, the resource id.
    void Serialize(CArchive& ar) override;
    // The name's text, else the file's name without folder and extension, from after its first
    // underscore when it has one (012_Stars.bmp shows as Stars).
    CString GetDisplayName(Clip* clip = NULL) override;
    int CreateAlphaDib(DibSection& pattern) override;

    const CString& GetPath() const { return m_path; }
    int GetResourceId() const { return m_nResourceId; }

private:
    CString m_path;
    int m_nResourceId = 0;
};
