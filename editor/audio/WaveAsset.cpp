#include "audio/WaveAsset.h"

IMPLEMENT_SERIAL(WaveAsset, Asset, VERSIONABLE_SCHEMA | 1)
