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
    // A skin bitmap by its name (not stored: the transition album's sample pictures).
    static GraphicAsset* GraphicAssetOfResource(LPCTSTR name);
    // An asset around a picture already made, which becomes its cached thumbnail.
    static GraphicAsset* GraphicAssetOfDib(Dib* picture);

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

    // The picture, 24 bits, scaled to the size; null when the file cannot be read.
    RefPtr<Dib> GetPicture(int width, int height, double scale) override;
    // The key at the size, 8 bits: the picture's own alpha, else 0 where the picture shows the
    // colour of its top-left pixel and 255 elsewhere; null without a picture.
    RefPtr<Dib> LoadDib(int width, int height, double scale);
    // A picture of the size and bit count (8 a grey key, 24 colour, 32 colour with the key in the
    // fourth byte), kept until another size or bit count is asked for; an asset made around a
    // picture or of a bitmap resource scales that picture.
    RefPtr<Dib> GetThumbnail(int width, int height, int bitCount);
    // The storyboard cell around a still on the video track, like a scene's.
    Dib* GetSelectedFrameDib() override;
    Dib* GetFrameDib() override;
    // The cell picture of a still is the still itself.
    BOOL CreatePicon(Dib& picon, Clip* clip, Timecode offset) override;

private:
    // The file as read, kept while the file name stays the same; without a file, the resource.
    Dib* LoadSource();

    DWORD m_dwResourceId;
    RefPtr<Dib> m_picture;  // without a file: the picture made around or the resource's
    RefPtr<Dib> m_thumbnail;
    RefPtr<Dib> m_source;
    CString m_sourceName;
    CString m_resourceName;
};
