#include "content/MidiAsset.h"

IMPLEMENT_SERIAL(MidiAsset, Asset, VERSIONABLE_SCHEMA | 1)
