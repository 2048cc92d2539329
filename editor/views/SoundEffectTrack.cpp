/*
 * Lets wave and sonic assets onto the track and refuses others.
 */
#include "views/SoundEffectTrack.h"

#include "model/Asset.h"

BOOL SoundEffectTrack::AcceptsAsset(Asset* asset) {
    int type = asset ? asset->GetType() : 0;
    return type == Asset::typeWave || type == Asset::typeSonic;
}
