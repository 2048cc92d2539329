#include "content/GraphicAsset.h"

#include "model/Dib.h"

IMPLEMENT_SERIAL(GraphicAsset, Asset, VERSIONABLE_SCHEMA | 1)

GraphicAsset::GraphicAsset() : m_dwResourceId(0) {}

// The thumbnail is not shared with the copy.
GraphicAsset::GraphicAsset(const GraphicAsset& other) : Asset(other), m_dwResourceId(other.m_dwResourceId) {}

GraphicAsset::~GraphicAsset() { m_thumbnail = NULL; }

GraphicAsset* GraphicAsset::GraphicAssetNamed(const CString& name) {
    GraphicAsset* asset = new GraphicAsset;
    asset->m_fileName = name;
    return asset;
}

GraphicAsset* GraphicAsset::GraphicAssetOfDib(Dib* picture) {
    GraphicAsset* asset = new GraphicAsset;
    asset->m_thumbnail = picture;
    return asset;
}

RefPtr<Dib> GraphicAsset::GetThumbnail(int width, int height, int bits) {
    if (m_thumbnail && m_thumbnail->Width() == width && m_thumbnail->Height() == height &&
        m_thumbnail->BitCount() == bits)
        return m_thumbnail;
    return RefPtr<Dib>();
}

GraphicAsset* GraphicAsset::GraphicAssetOfResource(DWORD resourceId) {
    GraphicAsset* asset = new GraphicAsset;
    asset->m_dwResourceId = resourceId;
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
