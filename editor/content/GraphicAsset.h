// The asset kind of a still image or a title clip. Inserted graphic clips get their own working-
// file copies. Rendering pictures and keys at a size joins with the graphics subsystem; here are
// the kind's answers and its stored form.
#pragma once
#include "model/Asset.h"
#include "model/RefPtr.h"

#include "model/Dib.h"

class GraphicAsset : public Asset {
    DECLARE_SERIAL(GraphicAsset)
public:
    GraphicAsset();
    GraphicAsset(const GraphicAsset& other);
    ~GraphicAsset() override;

    static GraphicAsset* GraphicAssetNamed(const CString& name);
    static GraphicAsset* GraphicAssetOfResource(DWORD resourceId);
    // An asset around a picture already made, which becomes its cached thumbnail.
    static GraphicAsset* GraphicAssetOfDib(Dib* picture);

    GraphicAsset* Clone() const override;
    // The asset body, then the resource id.
    void Serialize(CArchive& ar) override;
    int GetType() const override { return typeGraphic; }
    int GetDefaultTrack() const override { return 1; }
    BOOL NeedsWorkingFileCopy() const override { return TRUE; }

    DWORD GetResourceId() const { return m_dwResourceId; }
    // The cached thumbnail when it has that size and bit count; rendering the graphic at other
    // sizes joins with the graphics subsystem, so until then there is none.
    RefPtr<Dib> GetThumbnail(int width, int height, int bits);

private:
    DWORD m_dwResourceId;
    RefPtr<Dib> m_thumbnail;
};
