/*
 * Turns a picture file, title file, bitmap resource or ready-made picture into colour, opacity and
 * thumbnail pictures of a requested size. GetDib takes the raw picture from LoadSource, brings it
 * to 24 bits, pads it to 4:3, scales it and, for 32 bits, adds the opacity. AlphaOf makes the
 * opacity alone with the same padding and scaling, so that both line up. When it has to key the
 * opacity from colours it may ask GetPicture for the 24-bit picture, a path that does not lead
 * back to AlphaOf. Pictures cached on demand are stored under the recursive m_lock.
 */
#include "content/GraphicAsset.h"

#include <cstdlib>

#include "content/Titler.h"
#include "model/Clip.h"
#include "model/DibScale.h"
#include "model/FileDib.h"
#include "shell/MessageLog.h"
#include "shell/StringUtil.h"

namespace {

// Bounds each requested side, not the source picture: 8192 passes, 8193 gets null.
constexpr int kMaxSide = 8192;

// The picture scaled into a new one of the size and bit count.
RefPtr<Dib> ScaledTo(Dib& source, int width, int height, int bitCount) {
    RefPtr<Dib> out(new Dib);
    if (!out->Create(width, height, bitCount))
        return RefPtr<Dib>();
    // With a grey ramp of 256 steps the index of an 8-bit pixel is also its brightness, so an
    // opacity value keeps its meaning.
    if (bitCount == 8)
        out->SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
    DibScale(out, &source, 2);
    return out;
}

}  // namespace

IMPLEMENT_SERIAL(GraphicAsset, Asset, VERSIONABLE_SCHEMA | 1)

GraphicAsset::GraphicAsset() : m_dwResourceId(0) {}

// The thumbnail is not shared with the copy; the picture an asset was made around is its content.
GraphicAsset::GraphicAsset(const GraphicAsset& other)
    : Asset(other),
      m_dwResourceId(other.m_dwResourceId),
      m_picture(other.m_picture),
      m_resourceName(other.m_resourceName) {}

GraphicAsset::~GraphicAsset() { m_thumbnail = NULL; }

GraphicAsset* GraphicAsset::GraphicAssetNamed(const CString& name) {
    GraphicAsset* asset = new GraphicAsset;
    asset->m_fileName = name;
    return asset;
}

GraphicAsset* GraphicAsset::GraphicAssetOfDib(Dib* picture) {
    GraphicAsset* asset = new GraphicAsset;
    asset->m_thumbnail = picture;
    // A picture without area does not become the content: LoadSource then finds neither name nor
    // picture, and GetDib falls back to the red fill.
    if (picture && picture->Width() > 0 && picture->Height() > 0)
        asset->m_picture = picture;
    return asset;
}

GraphicAsset* GraphicAsset::GraphicAssetOfResource(DWORD resourceId) {
    GraphicAsset* asset = new GraphicAsset;
    asset->m_dwResourceId = resourceId;
    return asset;
}

GraphicAsset* GraphicAsset::GraphicAssetOfResource(LPCTSTR name) {
    // A pointer made from a small number is an id, not a string to copy. It goes to the numeric
    // overload, whose id Serialize stores.
    if (IS_INTRESOURCE(name))
        return GraphicAssetOfResource(static_cast<DWORD>(reinterpret_cast<uintptr_t>(name)));
    GraphicAsset* asset = new GraphicAsset;
    asset->m_resourceName = name;
    return asset;
}

GraphicAsset* GraphicAsset::Clone() const { return GraphicAssetCopy(*this); }

void GraphicAsset::Serialize(CArchive& ar) {
    // Loading must read in the order of storing: the base body first, then the id. Pictures and
    // the resource name are not written here.
    Asset::Serialize(ar);
    if (ar.IsStoring())
        ar << m_dwResourceId;
    else
        ar >> m_dwResourceId;
}

BOOL GraphicAsset::IsGraphicFile(LPCTSTR extension) { return FileDib::IsImageFile(extension); }

bool GraphicAsset::IsTitle() const {
    const CString name = GetFileName();
    // The test of GetTitler() is part of the answer, so callers may use the titler without a check
    // once this is true.
    return !name.IsEmpty() && GetTitler() && Titler::IsTitleFile(name);
}

RefPtr<Dib> GraphicAsset::LoadSource(int width, int height, int bitCount) {
    const bool resource = m_dwResourceId || !m_resourceName.IsEmpty();
    if (resource && !m_picture) {
        // A copy of the bitmap: the library it lives in may go before the asset.
        RefPtr<Dib> picture(new Dib);
        LPCTSTR id = m_resourceName.IsEmpty() ? MAKEINTRESOURCE(m_dwResourceId) : static_cast<LPCTSTR>(m_resourceName);
        if (picture->LoadResource(id, TRUE) && picture->Width() > 0)
            m_picture = picture;
    }
    const CString name = GetFileName();
    // A resource never falls through to the file, even when its bitmap failed to load. A
    // ready-made picture counts only without a file name; with one, the file wins.
    if (resource || (name.IsEmpty() && m_picture))
        return m_picture;
    if (IsTitle()) {
        // Titles are rendered at the size asked for.
        RefPtr<Dib> title(new FileDib);
        if (GetTitler()->RenderToDib(*title, name, width, height, bitCount))
            return title;
        return RefPtr<Dib>();
    }
    if (m_source && name == m_sourceName)
        return m_source;
    // Dropped before the read, so a failed read leaves m_source null and the next call tries
    // again, although m_sourceName still holds the earlier name.
    m_source = RefPtr<Dib>();
    RefPtr<Dib> picture(new FileDib);
    if (name.IsEmpty() || !picture->LoadFromFile(name) || picture->Width() <= 0 || picture->Height() <= 0)
        return RefPtr<Dib>();
    m_source = picture;
    m_sourceName = name;
    return m_source;
}

RefPtr<Dib> GraphicAsset::GetDib(int width, int height, int bitCount, double) {
    if (bitCount == 0)
        bitCount = 24;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return RefPtr<Dib>();
    // The lock has to be recursive: GetThumbnail holds it while calling GetDib, and GetDib holds
    // it while calling AlphaOf, which takes it again.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    RefPtr<Dib> picture = LoadSource(width, height, bitCount);
    if (!picture) {
        picture = new Dib;
        if (!picture->Create(width, height, bitCount == 32 ? 32 : 24))
            return RefPtr<Dib>();
        picture->Set(0xFF);
        LogMessage("GraphicAsset::GetDib: can't load %s\n", static_cast<LPCTSTR>(GetFileName()));
    }
    // Padding, scaling and the colour key below work on plain 24-bit pixels. The conversion goes
    // into a new picture because LoadSource may have returned a cached one.
    if (picture->BitCount() != 24 || picture->Compression() != BI_RGB) {
        RefPtr<Dib> converted(new Dib);
        if (!converted->Create(picture->Width(), picture->Height(), 24) || !converted->Copy(*picture))
            return RefPtr<Dib>();
        picture = converted;
    }
    // 1920x1080 asked for at 720x540 is padded to 1920x1440, then scaled by the same factor both
    // ways. A picture that already has the requested size skips both steps, even when it is not
    // 4:3.
    if (picture->Width() != width || picture->Height() != height) {
        RefPtr<Dib> padded = PadToAspect(picture, 4, 3);
        if (!padded || !(picture = ScaledTo(*padded, width, height, 24)))
            return RefPtr<Dib>();
    }
    if (bitCount == 32) {
        RefPtr<Dib> withAlpha(new Dib);
        if (!withAlpha->Create(width, height, 32))
            return RefPtr<Dib>();
        if (KeyedByColour()) {
            // The key of the picture just made, in the same pass as its colours.
            CopyWithColourKey(*picture, *withAlpha);
        } else {
            // The finished picture is passed along so that a fallback to keying need not make it
            // again. Without an opacity the result is what Copy alone produced.
            RefPtr<Dib> alpha = AlphaOf(width, height, 1.0, picture);
            if (!withAlpha->Copy(*picture))
                return RefPtr<Dib>();
            if (alpha)
                withAlpha->CopyAlpha(*alpha);
        }
        picture = withAlpha;
    }
    // At 24 bits this can be the cached source itself, when its size and format already fit, so
    // callers must not draw into it.
    return picture;
}

bool GraphicAsset::KeyedByColour() const {
    const CString name = GetFileName();
    if (name.IsEmpty())
        return !(m_picture && m_picture->BitCount() == 32);
    return !IsTitle() && !Dib::IsTtrFile(name);
}

void GraphicAsset::CopyWithColourKey(const Dib& picture, Dib& out) {
    // As Copy, SelfKey and CopyAlpha would make it: clear where a pixel has the top-left colour.
    const BYTE* corner = picture.PixelAddress(0, 0);
    // The match is exact, without tolerance: with a key of 255, 255, 255 a pixel of 255, 255, 254
    // stays opaque. The picture must be 24 bits and at least as large as the output, whose size
    // drives the loops.
    const BYTE key[3] = {corner[0], corner[1], corner[2]};
    for (int y = 0; y < out.Height(); ++y) {
        // The address is asked for on each row because rows of a bitmap are padded to four bytes
        // and do not follow each other at width times 3.
        const BYTE* s = picture.PixelAddress(0, y);
        BYTE* d = out.PixelAddress(0, y);
        for (int x = 0; x < out.Width(); ++x, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = s[0] == key[0] && s[1] == key[1] && s[2] == key[2] ? 0 : 255;
        }
    }
}

RefPtr<Dib> GraphicAsset::GetPicture(int width, int height, double aspect) { return GetDib(width, height, 24, aspect); }

RefPtr<Dib> GraphicAsset::GetAlpha(int width, int height, double aspect) { return AlphaOf(width, height, aspect, NULL); }

RefPtr<Dib> GraphicAsset::AlphaOf(int width, int height, double aspect, Dib* picture24) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return RefPtr<Dib>();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const CString name = GetFileName();
    RefPtr<Dib> alpha(new Dib);
    bool made = false;
    // While made stays false the next source is tried, so a title or title picture file that
    // yields no opacity still ends in the colour key.
    if (IsTitle())
        made = GetTitler()->RenderAlphaToDib(*alpha, name, width, height);
    else if (!name.IsEmpty() && Dib::IsTtrFile(name))
        made = FileDib::LoadTtrAlpha(*alpha, name) && alpha->BitCount() == 8;
    if (!made && name.IsEmpty() && m_picture && m_picture->BitCount() == 32) {
        // A picture made with its opacity keeps it.
        made = alpha->Create(m_picture->Width(), m_picture->Height(), 8) && alpha->ExtractAlpha(*m_picture);
    }
    if (!made) {
        RefPtr<Dib> picture = picture24 ? RefPtr<Dib>(picture24) : GetPicture(width, height, aspect);
        if (!picture || !alpha->Create(picture->Width(), picture->Height(), 8) || !alpha->SelfKey(*picture))
            return RefPtr<Dib>();
    }
    // An opacity in the source's own size gets the same 4:3 padding as the colours, here filled
    // with the opacity of its top-left pixel. Scaling it directly would shift it against the
    // picture.
    if (alpha->Width() != width || alpha->Height() != height) {
        RefPtr<Dib> padded = PadToAspect(alpha, 4, 3);
        if (!padded)
            return RefPtr<Dib>();
        alpha = ScaledTo(*padded, width, height, 8);
    }
    return alpha;
}

RefPtr<Dib> GraphicAsset::GetThumbnail(int width, int height, int bitCount) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_thumbnail && m_thumbnail->Width() == width && m_thumbnail->Height() == height &&
        m_thumbnail->BitCount() == bitCount)
        return m_thumbnail;
    RefPtr<Dib> picture = GetDib(width, height, bitCount, 1.0);
    if (picture)
        m_thumbnail = picture;
    return picture;
}

RefPtr<Dib> GraphicAsset::PadToAspect(Dib* picture, int x, int y) {
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0 || x <= 0 || y <= 0)
        return RefPtr<Dib>();
    const int w = picture->Width(), h = picture->Height();
    // Cross-multiplying in 64 bits compares the ratios without rounding: 640x480 gives 1920 on
    // both sides. The result is then the same object, not a copy.
    if (static_cast<long long>(w) * y == static_cast<long long>(h) * x)
        return RefPtr<Dib>(picture);
    // Only one side grows. For 600x800 the width becomes 1066 and the picture starts at x 233; for
    // 1920x1080 the width of 1440 would be too small, so the height becomes 1440 and the picture
    // starts at y 180.
    int newWidth = static_cast<int>(static_cast<long long>(h) * x / y), newHeight = h;
    if (newWidth <= w) {
        newWidth = w;
        newHeight = static_cast<int>(static_cast<long long>(w) * y / x);
    }
    RefPtr<Dib> padded(new Dib);
    if (!padded->Create(newWidth, newHeight, picture->BitCount()))
        return RefPtr<Dib>();
    padded->CopyColorTable(*picture);
    padded->Set(picture->GetPixel(0, 0));
    const CRect place((newWidth - w) / 2, (newHeight - h) / 2, (newWidth - w) / 2 + w, (newHeight - h) / 2 + h);
    padded->Copy(*picture, &place);
    return padded;
}

Dib* GraphicAsset::GetSelectedFrameDib() { return PictureCellFrame(true); }
Dib* GraphicAsset::GetFrameDib() { return PictureCellFrame(false); }

// The clip and the offset play no part, since a still looks the same at every time.
BOOL GraphicAsset::CreatePicon(Dib& picon, Clip*, Timecode) {
    RefPtr<Dib> picture = GetPicture(picon.Width(), picon.Height(), 1.0);
    return picture && picon.Copy(*picture);
}

CString GraphicAsset::GetTypeName(Clip* clip) {
    const bool title = IsTitle();
    const bool overlay = clip && clip->GetTrack() != 0;
    if (title)
        return LoadResString(overlay ? 50741 : 50740);
    return LoadResString(overlay ? 50462 : 50461);
}
