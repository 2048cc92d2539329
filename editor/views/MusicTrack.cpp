/*
 * Decides by type alone whether the music track takes an asset.
 */
#include "views/MusicTrack.h"

#include "model/Asset.h"

BOOL MusicTrack::AcceptsAsset(Asset* asset) {
    int type = asset ? asset->GetType() : 0;
    return type == Asset::typeWave || type == Asset::typeMidi || type == Asset::typeCd || type == Asset::typeSonic;
}
