#include "audio/CdAsset.h"

IMPLEMENT_SERIAL(CdAsset, Asset, VERSIONABLE_SCHEMA | 1)
