// The simulated devices a bench can name, by kind: a simulator library registers its makers; the
// device of the bench is made on first use and dropped when the machine root changes. Processes
// that did not link the simulators load them the first time the bench asks for one.
#pragma once
#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "plat/CodePage.h"
#include "plat/IniFile.h"
#include "plat/Root.h"

namespace mm {

inline void LoadSimulators() {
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

template <class Device>
class KindRegistry {
public:
    using Maker = std::function<std::shared_ptr<Device>()>;
    // section/key name the bench setting that picks the kind; "none" (or empty) means no device.
    KindRegistry(const char* section, const char* key) : section_(section), key_(key) {}

    void Register(std::string kind, Maker maker) {
        std::lock_guard guard(lock_);
        makers_[plat::AnsiUpper(kind)] = std::move(maker);
    }

    std::shared_ptr<Device> Current() {
        std::unique_lock guard(lock_);
        if (!hooked_) {
            hooked_ = true;
            plat::OnRootChange([this] {
                std::lock_guard g(lock_);
                if (!attached_) {
                    device_.reset();
                    resolved_ = false;
                }
            });
        }
        if (resolved_)
            return device_;
        std::string kind = plat::AnsiUpper(plat::BenchSetting(section_, key_, "simulated"));
        resolved_ = true;
        if (kind.empty() || kind == "NONE")
            return nullptr;
        auto it = makers_.find(kind);
        if (it == makers_.end()) {
            guard.unlock();
            LoadSimulators();
            guard.lock();
            it = makers_.find(kind);
            if (it == makers_.end())
                return nullptr;
        }
        device_ = it->second();
        return device_;
    }

    void Attach(std::shared_ptr<Device> device) {
        std::lock_guard guard(lock_);
        attached_ = device != nullptr;
        device_ = std::move(device);
        resolved_ = attached_;
    }

private:
    const char* section_;
    const char* key_;
    std::mutex lock_;
    std::map<std::string, Maker> makers_;
    std::shared_ptr<Device> device_;
    bool resolved_ = false;
    bool attached_ = false;
    bool hooked_ = false;
};

}  // namespace mm
