// The asset kind of a still-image clip or a title clip. It names a picture file (a bitmap, a
// format of the image library, a ".ttr" title picture or a title file) or a bitmap resource, or
// was made around a picture, and makes from it at any size a colour picture, an opacity picture
// for overlays and a cached thumbnail. A picture of another shape is first padded to 4:3 in the
// colour of its top-left pixel; a picture that cannot be made is red.
#pragma once
#include <mutex>

#include "model/Asset.h"
#include "model/Dib.h"
#include "model/RefPtr.h"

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
    // An asset around a picture already made, which becomes its cached thumbnail and stands for
    // its file at other sizes.
    static GraphicAsset* GraphicAssetOfDib(Dib* picture);
    static GraphicAsset* GraphicAssetCopy(const GraphicAsset& other) { return new GraphicAsset(other); }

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

    // The picture at exactly the size: 24 bits (0 means 24), or 32 with the opacity in the fourth
    // byte; the red fill when nothing could be read. Null only for an impossible size.
    RefPtr<Dib> GetDib(int width, int height, int bitCount, double aspect);
    RefPtr<Dib> GetPicture(int width, int height, double aspect) override;
    // The 8-bit opacity at exactly the size: a title's own, a title picture file's, an opacity the
    // picture carries, else keyed from the picture's top-left colour.
    RefPtr<Dib> GetAlpha(int width, int height, double aspect);
    // The last thumbnail when it has the size and bit count, else a new one (GetDib).
    RefPtr<Dib> GetThumbnail(int width, int height, int bitCount);
    // The picture itself when its sides have the ratio x:y, else a copy padded to that ratio in
    // the colour of its top-left pixel.
    static RefPtr<Dib> PadToAspect(Dib* picture, int x, int y);
    static BOOL IsGraphicFile(LPCTSTR extension);

    // The storyboard cell around a still on the video track, like a scene's.
    Dib* GetSelectedFrameDib() override;
    Dib* GetFrameDib() override;
    // The picture at the cell's size.
    BOOL CreatePicon(Dib& picon, Clip* clip, Timecode offset) override;

private:
    // The picture as it comes from its source, in no particular size; null when it cannot be had.
    RefPtr<Dib> LoadSource(int width, int height, int bitCount);
    bool IsTitle() const;
    // Whether the opacity is keyed from the picture's own colours (no title, title picture file
    // or picture with an opacity of its own).
    bool KeyedByColour() const;
    // The 24-bit picture into the 32-bit one of its size, keyed from its top-left colour.
    static void CopyWithColourKey(const Dib& picture, Dib& out);
    // GetAlpha, keying the 24-bit picture of that size when one was made already.
    RefPtr<Dib> AlphaOf(int width, int height, double aspect, Dib* picture24);

    DWORD m_dwResourceId;
    RefPtr<Dib> m_picture;  // the picture the asset was made around, or the resource's
    RefPtr<Dib> m_thumbnail;
    // The file as last read, kept while the name stays (titles render at each size instead).
    RefPtr<Dib> m_source;
    CString m_sourceName;
    CString m_resourceName;
    // The player's threads and the views ask together.
    std::recursive_mutex m_lock;
};
