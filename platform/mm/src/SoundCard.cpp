// The card of the bench. The simulators live in a library of their own; a process that did not link
// it loads it the first time the bench asks for one of its cards.
#include "plat/SoundCard.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "plat/CodePage.h"
#include "plat/IniFile.h"
#include "plat/Root.h"

namespace plat {
namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, SoundCardMaker> makers;
    std::shared_ptr<SoundCard> card;
    bool resolved = false;
    bool attached = false;
    bool hooked = false;
};

Registry& R() {
    static Registry* r = new Registry;
    return *r;
}

void LoadSimulators() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* path = std::getenv("KAVLO_DEVICES_MODULE");
#ifdef KAVLO_DEVICES_MODULE
        if (!path || !*path)
            path = KAVLO_DEVICES_MODULE;
#endif
        if (path && *path)
            dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    });
}

}  // namespace

void RegisterSoundCardKind(std::string kind, SoundCardMaker maker) {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    r.makers[AnsiUpper(kind)] = std::move(maker);
}

std::shared_ptr<SoundCard> CurrentSoundCard() {
    Registry& r = R();
    std::unique_lock guard(r.lock);
    if (!r.hooked) {
        r.hooked = true;
        OnRootChange([] {
            Registry& reg = R();
            std::lock_guard g(reg.lock);
            if (!reg.attached) {
                reg.card.reset();
                reg.resolved = false;
            }
        });
    }
    if (r.resolved)
        return r.card;
    std::string kind = AnsiUpper(BenchSetting("Sound card", "Card", "simulated"));
    r.resolved = true;
    if (kind.empty() || kind == "NONE")
        return nullptr;
    auto it = r.makers.find(kind);
    if (it == r.makers.end()) {
        guard.unlock();
        LoadSimulators();
        guard.lock();
        it = r.makers.find(kind);
        if (it == r.makers.end())
            return nullptr;
    }
    r.card = it->second();
    return r.card;
}

void AttachSoundCard(std::shared_ptr<SoundCard> card) {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    r.attached = card != nullptr;
    r.card = std::move(card);
    r.resolved = r.attached;
}

}  // namespace plat
