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

    GraphicAsset* Clone() const override;
    // The asset body, then the resource id.
    void Serialize(CArchive& ar) override;
    int GetType() const override { return typeGraphic; }
    // Title or picture, full screen on the video track or an overlay on another track; without a
    // clip the video track's name.
    CString GetTypeName(Clip* clip = NULL) override;
    int GetDefaultTrack() const override { return 1; }
    BOOL NeedsWorkingFileCopy() const override { return TRUE; }

    DWORD GetResourceId() const { return m_dwResourceId; }

private:
    DWORD m_dwResourceId;
    RefPtr<Dib> m_thumbnail;
};
