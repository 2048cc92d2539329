#include "audio/WaveAsset.h"
#include "shell/StringUtil.h"

IMPLEMENT_SERIAL(WaveAsset, Asset, VERSIONABLE_SCHEMA | 1)

CString WaveAsset::GetTypeName(Clip*) { return LoadResString(50463); }
