#include "audio/CdAsset.h"
#include "shell/StringUtil.h"

IMPLEMENT_SERIAL(CdAsset, Asset, VERSIONABLE_SCHEMA | 1)

CString CdAsset::GetTypeName(Clip*) { return LoadResString(50465); }
