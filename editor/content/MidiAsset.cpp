#include "content/MidiAsset.h"
#include "shell/StringUtil.h"

IMPLEMENT_SERIAL(MidiAsset, Asset, VERSIONABLE_SCHEMA | 1)

CString MidiAsset::GetTypeName(Clip*) { return LoadResString(50464); }
