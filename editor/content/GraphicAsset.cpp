#include "content/GraphicAsset.h"

#include <cstdlib>

#include "content/Titler.h"
#include "model/Clip.h"
#include "model/Dib.h"
#include "model/DibScale.h"
#include "model/FileDib.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

namespace {

// The picture scaled into a new picture of the size and bit count (24, or 8 for a grey key).
RefPtr<Dib> Scaled(Dib& source, int width, int height, int bitCount) {
    if (width <= 0 || height <= 0 || source.Width() <= 0)
        return RefPtr<Dib>();
    RefPtr<Dib> out(new Dib);
    if (!out->Create(width, height, bitCount))
        return RefPtr<Dib>();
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
    if (picture && picture->Width() > 0 && picture->Height() != 0)
        asset->m_picture = picture;
    return asset;
}

GraphicAsset* GraphicAsset::GraphicAssetOfResource(DWORD resourceId) {
    GraphicAsset* asset = new GraphicAsset;
    asset->m_dwResourceId = resourceId;
    return asset;
}

GraphicAsset* GraphicAsset::GraphicAssetOfResource(LPCTSTR name) {
    if (IS_INTRESOURCE(name))
        return GraphicAssetOfResource(static_cast<DWORD>(reinterpret_cast<uintptr_t>(name)));
    GraphicAsset* asset = new GraphicAsset;
    asset->m_resourceName = name;
    return asset;
}

GraphicAsset* GraphicAsset::Clone() const { return new GraphicAsset(*this); }

void GraphicAsset::Serialize(CArchive& ar) {
    Asset::Serialize(ar);
    if (ar.IsStoring())
        ar << m_dwResourceId;
    else
        ar >> m_dwResourceId;
}

Dib* GraphicAsset::LoadSource() {
    CString name = GetFileName();
    if (name.IsEmpty()) {
        if (!m_picture && (m_dwResourceId || !m_resourceName.IsEmpty())) {
            // A copy of the bitmap: the library it lives in may go before the asset.
            RefPtr<Dib> picture(new Dib);
            LPCTSTR id = m_resourceName.IsEmpty() ? MAKEINTRESOURCE(m_dwResourceId)
                                                  : static_cast<LPCTSTR>(m_resourceName);
            if (picture->LoadResource(id, TRUE) && picture->Width() > 0)
                m_picture = picture;
        }
        return m_picture;
    }
    if (m_source && name == m_sourceName)
        return m_source;
    // Another file: nothing made from the old one is kept.
    m_source = RefPtr<Dib>();
    m_thumbnail = RefPtr<Dib>();
    RefPtr<Dib> picture(new FileDib);
    if (!picture->LoadFromFile(name) || picture->Width() <= 0 || picture->Height() == 0)
        return NULL;
    m_source = picture;
    m_sourceName = name;
    return m_source;
}

RefPtr<Dib> GraphicAsset::GetThumbnail(int width, int height, int bitCount) {
    if (bitCount == 0)
        bitCount = 24;
    Dib* source = LoadSource();
    const bool cached = m_thumbnail && m_thumbnail->Width() == width &&
                        std::abs(m_thumbnail->Height()) == height && m_thumbnail->BitCount() == bitCount;
    if (cached)
        return m_thumbnail;
    if (!source)
        return RefPtr<Dib>();
    RefPtr<Dib> picture;
    if (bitCount == 8) {
        picture = Scaled(*source, width, height, 8);
    } else if (bitCount == 24 || bitCount == 32) {
        // The scaler works at 24 bits; a 32-bit picture takes the key in its fourth byte.
        RefPtr<Dib> colour;
        if (source->BitCount() != 24) {
            Dib converted;
            if (!converted.Create(source->Width(), std::abs(source->Height()), 24) || !converted.Copy(*source))
                return RefPtr<Dib>();
            colour = Scaled(converted, width, height, 24);
        } else {
            colour = Scaled(*source, width, height, 24);
        }
        picture = colour;
        if (colour && bitCount == 32) {
            picture = new Dib;
            RefPtr<Dib> key = LoadDib(width, height, 1.0);
            if (!picture->Create(width, height, 32) || !picture->Copy(*colour) || (key && !picture->CopyAlpha(*key)))
                return RefPtr<Dib>();
        }
    }
    if (picture)
        m_thumbnail = picture;
    return picture;
}

RefPtr<Dib> GraphicAsset::GetPicture(int width, int height, double) { return GetThumbnail(width, height, 24); }

RefPtr<Dib> GraphicAsset::LoadDib(int width, int height, double) {
    Dib* source = LoadSource();
    if (!source)
        return RefPtr<Dib>();
    Dib key;
    if (!key.Create(source->Width(), std::abs(source->Height()), 8))
        return RefPtr<Dib>();
    if (source->BitCount() == 32) {
        if (!key.ExtractAlpha(*source))
            return RefPtr<Dib>();
    } else if (!key.SelfKey(*source)) {
        return RefPtr<Dib>();
    }
    return Scaled(key, width, height, 8);
}

Dib* GraphicAsset::GetSelectedFrameDib() { return PictureCellFrame(true); }
Dib* GraphicAsset::GetFrameDib() { return PictureCellFrame(false); }

BOOL GraphicAsset::CreatePicon(Dib& picon, Clip*, Timecode) {
    RefPtr<Dib> picture = GetPicture(picon.Width(), std::abs(picon.Height()), 1.0);
    return picture && picon.Copy(*picture);
}

CString GraphicAsset::GetTypeName(Clip* clip) {
    Titler* titler = GetTitler();
    bool title = titler && titler->IsTitleFile(GetFileName()) == 1;
    bool overlay = clip && clip->GetTrack() != 0;
    if (title)
        return LoadResString(overlay ? 50741 : 50740);
    return LoadResString(overlay ? 50462 : 50461);
}
