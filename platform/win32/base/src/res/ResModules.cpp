// The resources of loaded modules: each module exports its table as KavloResourceTable (written by
// kavlo-rc); it is found with dlsym on the module's own handle, checked to lie in that module (a
// lookup through a handle also searches the module's dependencies), parsed once and cached.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/CodePage.h"
#include "plat/Modules.h"
#include "res/ResTable.h"
#include "w32kernel.h"
#include "w32res.h"

namespace plat::res {
namespace {

constexpr const char* kTableSymbol = "KavloResourceTable";

struct ModuleTable {
    std::string linuxPath;  // the file the table was read for, to notice a module loaded anew
    std::unique_ptr<Table> table;
};

struct Cache {
    std::mutex lock;
    std::map<HMODULE, std::shared_ptr<ModuleTable>> modules;
};

Cache& TheCache() {
    static Cache* c = new Cache;  // never destroyed: modules may ask during exit
    return *c;
}

// The table a module exports, or null. Runs no code of the module.
std::unique_ptr<Table> ReadModuleTable(HMODULE module, const std::string& linuxPath) {
    bool exe = module == ExecutableModule();
    void* dl =
        exe ? dlopen(nullptr, RTLD_LAZY) : dlopen(linuxPath.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!dl)
        return nullptr;
    void* sym = dlsym(dl, kTableSymbol);
    dlclose(dl);  // the module stays loaded through its own references
    if (!sym || ModuleFromAddress(sym) != module)
        return nullptr;
    Dl_info info{};
    void* extra = nullptr;
    if (!dladdr1(sym, &info, &extra, RTLD_DL_SYMENT) || !extra)
        return nullptr;
    const auto* symbol = static_cast<const ElfW(Sym)*>(extra);
    return Table::Parse(static_cast<const uint8_t*>(sym), symbol->st_size);
}

// The parsed table of a module (null: the executable), or null with the last error set.
std::shared_ptr<ModuleTable> TableOf(HMODULE module) {
    if (!module)
        module = ExecutableModule();
    const ModuleInfo* info = ModuleInfoOf(module);
    if (!info) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    std::string path = info->linuxPath;
    Cache& c = TheCache();
    {
        std::lock_guard<std::mutex> guard(c.lock);
        auto it = c.modules.find(module);
        if (it != c.modules.end() && it->second->linuxPath == path) {
            if (!it->second->table)
                SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return it->second->table ? it->second : nullptr;
        }
    }
    // Read outside the lock: the loader's own lock is taken on the way, and a module being loaded
    // on another thread may ask for resources while holding it.
    auto made = std::make_shared<ModuleTable>();
    made->linuxPath = path;
    made->table = ReadModuleTable(module, path);
    std::lock_guard<std::mutex> guard(c.lock);
    auto& slot = c.modules[module];
    if (!slot || slot->linuxPath != path)
        slot = made;
    if (!slot->table) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return slot;
}

// The entry an HRSRC points at: in the module's table, else in any table still loaded.
const Entry* EntryOf(HMODULE module, HRSRC resource, std::shared_ptr<ModuleTable>* keep) {
    if (!resource)
        return nullptr;
    if (auto t = TableOf(module)) {
        if (const Entry* e = t->table->FromRecord(resource)) {
            *keep = t;
            return e;
        }
    }
    Cache& c = TheCache();
    std::vector<HMODULE> modules;
    {
        std::lock_guard<std::mutex> guard(c.lock);
        for (const auto& [m, t] : c.modules)
            if (t->table && t->table->FromRecord(resource))
                modules.push_back(m);
    }
    for (HMODULE m : modules) {
        // Checked again through the module, so that a table of an unloaded module is not used.
        if (auto t = TableOf(m)) {
            if (const Entry* e = t->table->FromRecord(resource)) {
                *keep = t;
                return e;
            }
        }
    }
    return nullptr;
}

HRSRC Find(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    if (!type || !name) {
        SetLastError(!type ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto t = TableOf(module);
    if (!t)
        return nullptr;
    DWORD error = 0;
    const Entry* e = t->table->Find(KeyFromArgument(type), KeyFromArgument(name), language, &error);
    if (!e) {
        SetLastError(error);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<uint8_t*>(e->record));
}

// The text of a string id, or false when the module has none.
bool FindString(HINSTANCE instance, UINT id, const char16_t** text, size_t* length) {
    auto t = TableOf(instance);
    if (!t)
        return false;
    Key type, block;
    type.id = 6;  // RT_STRING
    block.id = static_cast<uint16_t>((id >> 4) + 1);
    DWORD error = 0;
    const Entry* e = id <= 0xFFFF ? t->table->Find(type, block, 0, &error) : nullptr;
    if (!e || !StringInBlock(*e, id & 15, text, length)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    // The table lives as long as the module, which the caller holds loaded.
    return true;
}

}  // namespace
}  // namespace plat::res

using namespace plat::res;

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    return Find(hModule, lpType, lpName, 0);
}

HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage) {
    return Find(hModule, lpType, lpName, wLanguage);
}

HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
    std::shared_ptr<ModuleTable> keep;
    const Entry* e = EntryOf(hModule, hResInfo, &keep);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The data stays in the module's image, as on the real platform: valid while it is loaded.
    return const_cast<uint8_t*>(e->data);
}

LPVOID WINAPI LockResource(HGLOBAL hResData) {
    return hResData;
}

DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    std::shared_ptr<ModuleTable> keep;
    const Entry* e = EntryOf(hModule, hResInfo, &keep);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return e->size;
}

BOOL WINAPI FreeResource(HGLOBAL) {
    return FALSE;
}  // nothing to free: the data is the module's

int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    const char16_t* text = nullptr;
    size_t length = 0;
    bool found = FindString(hInstance, uID, &text, &length);
    if (cchBufferMax == 0) {
        // A zero size asks for a pointer to the text itself (not terminated) and its length.
        if (!lpBuffer)
            return 0;
        *reinterpret_cast<LPCWSTR*>(lpBuffer) = found ? text : nullptr;
        return found ? static_cast<int>(length) : 0;
    }
    if (!lpBuffer || cchBufferMax < 0)
        return 0;
    size_t n = found ? std::min(length, static_cast<size_t>(cchBufferMax - 1)) : 0;
    if (n)
        std::memcpy(lpBuffer, text, n * sizeof(WCHAR));
    lpBuffer[n] = 0;
    return static_cast<int>(n);
}

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax <= 0)
        return 0;
    const char16_t* text = nullptr;
    size_t length = 0;
    if (!FindString(hInstance, uID, &text, &length)) {
        lpBuffer[0] = 0;
        return 0;
    }
    const auto room = static_cast<size_t>(cchBufferMax - 1);
    std::string ansi = plat::WideToAnsi(std::u16string_view(text, length));
    UINT page = plat::AnsiCodePage();
    if (ansi.size() > room && (page == 932 || page == 936)) {
        // Cut at a character boundary: a double-byte character that does not fit is left out.
        ansi.clear();
        for (size_t i = 0; i < length;) {
            size_t units = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < length) ? 2 : 1;
            std::string one = plat::WideToAnsi(std::u16string_view(text + i, units));
            if (ansi.size() + one.size() > room)
                break;
            ansi += one;
            i += units;
        }
    } else if (ansi.size() > room) {
        ansi.resize(room);
    }
    std::memcpy(lpBuffer, ansi.data(), ansi.size());
    lpBuffer[ansi.size()] = 0;
    return static_cast<int>(ansi.size());
}
