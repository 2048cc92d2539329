#include "content/GraphicAsset.h"

#include "model/Dib.h"
#include "content/Titler.h"
#include "model/Clip.h"
#include "shell/StringUtil.h"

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

CString GraphicAsset::GetTypeName(Clip* clip) {
    Titler* titler = GetTitler();
    bool title = titler && titler->IsTitleFile(GetFileName()) == 1;
    bool overlay = clip && clip->GetTrack() != 0;
    if (title)
        return LoadResString(overlay ? 50741 : 50740);
    return LoadResString(overlay ? 50462 : 50461);
}
