/*
 * Loads skin pictures by resource name into one shared map under a lock and hands out pointers
 * into that map.
 */
#include "shell/SkinBitmaps.h"

#include <map>
#include <mutex>
#include <string>

#include "model/Dib.h"
#include "shell/ResourceLibraries.h"

Dib* SkinBitmap(const char* name) {
    static std::mutex lock;
    static auto* cache = new std::map<std::string, Dib>;
    static unsigned loadedUnder = ResourceLibraries::GetUnloadCount();
    std::lock_guard guard(lock);
    if (unsigned now = ResourceLibraries::GetUnloadCount(); now != loadedUnder) {
        // Pointers returned earlier become invalid here, so callers should ask again instead of
        // keeping them.
        cache->clear();
        loadedUnder = now;
    }
    Dib& picture = (*cache)[name];
    if (!picture.GetBits())
        picture.LoadResource(name);
    return picture.GetBits() ? &picture : nullptr;
}
