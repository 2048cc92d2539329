/*
 * Holds the process-wide root folder and a short tag computed from its path, both guarded by one
 * mutex. They are worked out on first request from KAVLO_ROOT or the home folder, unless
 * SetMachineRoot came earlier. A change replaces both under the lock and then runs the callbacks
 * registered so far.
 */
#include "plat/Root.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace plat {
namespace {

struct RootState {
    std::mutex lock;
    std::string root;
    std::string tag;
    std::vector<std::function<void()>> callbacks;
};

RootState& State() {
    static RootState* state = new RootState;  // lives past static destructors of other modules
    return *state;
}

std::string DefaultRoot() {
    if (const char* env = std::getenv("KAVLO_ROOT"); env && *env)
        return env;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/kavlo400";
}

// Relative parts and links are resolved so that different spellings of one folder give the same
// tag; the folder need not exist. Trailing slashes go, but "/" itself stays.
std::string Normalise(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec)
        p = path;
    std::filesystem::path canon = std::filesystem::weakly_canonical(p, ec);
    std::string s = (ec ? p : canon).string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string MakeTag(const std::string& root) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : root) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static const char digits[] = "0123456789abcdef";
    std::string tag;
    // Uses the low 48 bits, lowest digit first: a hash ending in 1a2b gives a tag starting with
    // b2a1.
    for (int i = 0; i < 12; ++i)
        tag += digits[(h >> (i * 4)) & 15];
    return tag;
}

// The caller holds the lock. An empty root means not yet chosen.
void EnsureLocked(RootState& s) {
    if (s.root.empty()) {
        s.root = Normalise(DefaultRoot());
        s.tag = MakeTag(s.root);
    }
}

}  // namespace

const std::string& MachineRoot() {
    RootState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    EnsureLocked(s);
    return s.root;
}

const std::string& RootTag() {
    RootState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    EnsureLocked(s);
    return s.tag;
}

void SetMachineRoot(const std::string& linuxPath) {
    RootState& s = State();
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.root = Normalise(linuxPath);
        s.tag = MakeTag(s.root);
        callbacks = s.callbacks;
    }
    // Run from a copy with the lock released, so a callback may call MachineRoot or OnRootChange
    // without deadlock.
    for (auto& cb : callbacks)
        cb();
}

void OnRootChange(std::function<void()> callback) {
    RootState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.callbacks.push_back(std::move(callback));
}

std::string RootFile(const std::string& name) {
    return MachineRoot() + "/system/" + name;
}

}  // namespace plat
