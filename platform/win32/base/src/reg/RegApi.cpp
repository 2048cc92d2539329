// The registry functions. Every call takes the store's lock once; reads look at the hive's shared
// generation (one atomic load) and reload only when another process wrote.
#include <algorithm>
#include <cstring>

#include "reg/Store.h"
#include "w32kernel.h"
#include "winreg.h"

using plat::reg::Key;
using plat::reg::KeyHandle;
using plat::reg::Store;
using plat::reg::Value;

namespace {

// These bound one level of a key path, one value name, and the number of levels below a hive's
// root. The depth includes the base handle's own path: HKEY_CLASSES_ROOT already stands two levels
// down, so a path of 510 more levels can be created under it.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
constexpr size_t kMaxDepth = 512;

// Splits a sub-key path into levels. As on NT, a leading backslash or an empty level is a bad
// path; one trailing backslash is allowed.
LONG SplitPath(LPCSTR subKey, std::vector<std::string_view>* parts) {
    // The parts are views into the caller's string, so they must not outlive it. A null or empty
    // path succeeds with no parts, which callers take as the handle's own key.
    parts->clear();
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    std::string_view path(subKey);
    if (path.front() == '\\')
        return ERROR_BAD_PATHNAME;
    // Only one backslash is dropped: "A\B\" gives A and B, while "A\\" still ends in a backslash
    // here and fails on its empty last level.
    if (path.back() == '\\')
        path.remove_suffix(1);
    size_t start = 0;
    for (;;) {
        size_t end = path.find('\\', start);
        std::string_view part = path.substr(start, end == path.npos ? path.npos : end - start);
        // "A\\B" lands here too: after A the next search starts on the second backslash and finds
        // a part of length 0. Parts already pushed stay in the vector, so it means nothing after
        // an error.
        if (part.empty())
            return ERROR_BAD_PATHNAME;
        if (part.size() > kMaxKeyName)
            return ERROR_INVALID_PARAMETER;
        parts->push_back(part);
        if (end == path.npos)
            break;
        start = end + 1;
    }
    return ERROR_SUCCESS;
}

// Looks a handle up and, when its rights cover needed, its key.
LONG Open(Store& store, HKEY hKey, REGSAM needed, KeyHandle** handle, Key** key) {
    *handle = store.Lookup(hKey);
    // An unknown or closed handle is told apart from one lacking rights, and both are settled
    // before the hive is looked at.
    if (!*handle)
        return ERROR_INVALID_HANDLE;
    // The handle must hold each bit asked for, not just one of them. A needed of 0 passes with
    // whatever rights the handle has, as RegFlushKey wants.
    if ((store.Access(**handle) & needed) != needed)
        return ERROR_ACCESS_DENIED;
    // Resolving may reload the hive and replace its tree, so Key pointers taken from that hive
    // earlier must not be used after this.
    return store.ResolveKey(**handle, key);
}

// The terminators a string value lacks: callers read such values into buffers they then use as C
// strings, so they are answered terminated when the buffer has room.
size_t MissingTerminators(const Value& v) {
    const std::string& d = v.data;
    // Three bytes "abc" lack one terminator; "abc" stored with its zero lacks none. An empty
    // string value lacks one, so it is answered as a single zero byte.
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ)
        return !d.empty() && d.back() == '\0' ? 0 : 1;
    if (v.type == REG_MULTI_SZ) {
        // A list ends in two zeros, one for its last string and one for the list. Empty data, or
        // data without a closing zero, lacks both.
        if (d.empty() || d.back() != '\0')
            return 2;
        // The size test keeps the look at the last byte but one inside the data: a lone zero byte
        // has no such byte and lacks one more.
        return d.size() >= 2 && d[d.size() - 2] == '\0' ? 0 : 1;
    }
    return 0;
}

// The size told to callers, which can exceed what is stored: "abc" as REG_SZ holds 3 bytes but is
// answered as 4. Size queries and the maximum in RegQueryInfoKeyA both use it, so they agree with
// what CopyData fills.
DWORD AnsweredSize(const Value& v) {
    return static_cast<DWORD>(v.data.size() + MissingTerminators(v));
}

// The data part of a query: null data asks for the size; too small a buffer is ERROR_MORE_DATA
// with the size needed.
LONG CopyData(const Value& v, LPDWORD type, LPBYTE data, LPDWORD size) {
    // The type is set before the buffer is measured, so a caller that gets ERROR_MORE_DATA still
    // learns it.
    if (type)
        *type = v.type;
    // Without a size there is no buffer either, since the callers refuse data that comes without
    // one; only the type was wanted.
    if (!size)
        return ERROR_SUCCESS;
    const DWORD stored = static_cast<DWORD>(v.data.size());
    const DWORD needed = AnsweredSize(v);
    if (!data) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    // The test is against the stored bytes, but the size reported includes the added terminators.
    // For "abc" as REG_SZ a 2-byte buffer fails and is told 4.
    if (*size < stored) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, v.data.data(), stored);
    // Terminators are added only when they fit together. For "abc", a 4-byte buffer gets the zero
    // and size 4; a 3-byte buffer gets the bare text and size 3, still with success. A
    // REG_MULTI_SZ that lacks two and has room for one gets neither.
    if (*size >= needed) {
        std::memset(data + stored, 0, needed - stored);
        *size = needed;
    } else {
        *size = stored;
    }
    return ERROR_SUCCESS;
}

// Copies a name into a buffer of *chars characters including the terminator.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD chars) {
    // On failure the buffer and *chars are left as they were, so the needed length is not reported
    // here. The count goes in with the terminator and comes out without it: "abc" needs 4 and
    // returns 3.
    if (name.size() + 1 > *chars)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *chars = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// A null name becomes the empty name, so null and "" both reach the key's default value. The view
// points into the caller's string.
std::string_view ValueName(LPCSTR name) {
    return name ? std::string_view(name) : std::string_view();
}

}  // namespace

// Opens a key by walking the sub-key path from the base handle's key, then gives out a new handle
// that holds names rather than a Key pointer. An empty sub-key yields a second handle to the same
// key, to be closed separately.
LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                             PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::vector<std::string_view> parts;
    Store& store = Store::Instance();
    auto lock = store.Acquire();
    // The base handle is looked up without a test of its rights: what the new handle may do is
    // decided by Grant from the hive alone.
    KeyHandle* base = store.Lookup(hKey);
    if (!base)
        return ERROR_INVALID_HANDLE;
    Key* key = nullptr;
    if (LONG rc = store.ResolveKey(*base, &key))
        return rc;
    if (LONG rc = SplitPath(lpSubKey, &parts))
        return rc;
    // The new path starts with the base's own, so it runs from the hive's root: ".txt" opened
    // under HKEY_CLASSES_ROOT becomes Software, Classes, .txt in the machine hive.
    std::vector<std::string> path = base->path;
    for (std::string_view part : parts) {
        key = key->FindChild(part);
        if (!key)
            return ERROR_FILE_NOT_FOUND;
        // The stored name of the key goes into the path, not the text the caller passed.
        path.push_back(key->Name());
    }
    REGSAM granted = 0;
    if (LONG rc = store.Grant(base->hive, samDesired, &granted))
        return rc;
    *phkResult = store.AddHandle(base->hive, std::move(path), granted);
    return ERROR_SUCCESS;
}

// With an empty sub-key no handle is made and hKey is not even looked up, so a bad handle comes
// back with success. The caller then holds one handle under two names, and closing either closes
// both unless it is predefined.
LSTATUS WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    if (!lpSubKey || !*lpSubKey) {
        *phkResult = hKey;  // documented: the same handle comes back
        return ERROR_SUCCESS;
    }
    // MAXIMUM_ALLOWED lets the open succeed on a read-only hive, with read rights only.
    return RegOpenKeyExA(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

// Walks as far as the path exists and opens the key if that is the whole way. Otherwise it walks
// again inside Store::Write, under the file lock, and adds the levels that are not there, so one
// call can create several keys with a single write of the file.
LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPCSTR lpClass,
                               DWORD dwOptions, REGSAM samDesired,
                               const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                               LPDWORD lpdwDisposition) {
    if (!phkResult || !lpSubKey)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    const bool isVolatile = dwOptions & REG_OPTION_VOLATILE;
    std::vector<std::string_view> parts;
    if (LONG rc = SplitPath(lpSubKey, &parts))
        return rc;
    Store& store = Store::Instance();
    auto lock = store.Acquire();
    KeyHandle* base = store.Lookup(hKey);
    if (!base)
        return ERROR_INVALID_HANDLE;
    Key* key = nullptr;
    if (LONG rc = store.ResolveKey(*base, &key))
        return rc;
    // Tested before the walk, so a path that is too deep is refused even if part of it exists.
    if (base->path.size() + parts.size() > kMaxDepth)
        return ERROR_INVALID_PARAMETER;

    // Most calls find the key: open it without touching the file.
    std::vector<std::string> path = base->path;
    size_t found = 0;
    for (; found < parts.size(); ++found) {
        Key* child = key->FindChild(parts[found]);
        if (!child)
            break;
        key = child;
        path.push_back(key->Name());
    }
    REGSAM granted = 0;
    if (found == parts.size()) {
        if (LONG rc = store.Grant(base->hive, samDesired, &granted))
            return rc;
        *phkResult = store.AddHandle(base->hive, std::move(path), granted);
        if (lpdwDisposition)
            *lpdwDisposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    }
    // Grant alone would not stop this: a request for KEY_READ passes on a read-only hive, yet
    // creating a key needs a hive that can be written.
    if (!store.Writable(base->hive))
        return ERROR_ACCESS_DENIED;
    // Rights are settled before the write, so a refused request leaves no new key behind.
    if (LONG rc = store.Grant(base->hive, samDesired, &granted))
        return rc;

    bool created = false;
    const int hive = base->hive;
    // Write may reload the hive with another process's changes, so the key found above may be
    // gone. The walk starts again from the handle.
    LONG rc = store.Write(hive, [&](bool* changed) -> LONG {
        Key* k = nullptr;
        if (LONG r = store.ResolveKey(*base, &k))
            return r;
        // The first walk has already added names to path. For A\B\C with only A present it holds
        // A, and without this reset A would stand there twice.
        path = base->path;
        size_t i = 0;
        for (; i < parts.size(); ++i) {
            Key* child = k->FindChild(parts[i]);
            if (!child)
                break;
            k = child;
            path.push_back(k->Name());
        }
        // k is now the deepest key that exists. A lasting key cannot hang under a volatile one.
        // This must be refused before the tree is touched, because Write does not undo a change
        // that returns an error.
        if (i < parts.size() && k->IsVolatile() && !isVolatile)
            return ERROR_CHILD_MUST_BE_VOLATILE;
        const FILETIME now = Store::Now();
        // Only the key that gains a child from outside the new chain needs its time set here; the
        // new keys get theirs below.
        if (i < parts.size())
            k->lastWrite = now;
        for (; i < parts.size(); ++i) {
            k = k->AddChild(std::string(parts[i]));
            k->lastWrite = now;
            // Each new level gets the same volatility. Session 0 marks a lasting key, which is why
            // a real session number is never 0.
            k->SetVolatileSession(isVolatile ? store.Session() : 0);
            // The class belongs to the key that was asked for, not to the levels created on the
            // way to it.
            if (i + 1 == parts.size() && lpClass)
                k->SetClassName(lpClass);
            path.push_back(k->Name());
            // If another process created the whole path between the two walks, the loop adds
            // nothing, changed stays false and the file is not written. The disposition then says
            // the key was opened.
            created = *changed = true;
        }
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    *phkResult = store.AddHandle(hive, std::move(path), granted);
    if (lpdwDisposition)
        *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// An empty sub-key returns hKey itself without a lookup, as RegOpenKeyA does; otherwise the key is
// created as a lasting one with the most rights the hive allows.
LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    if (!lpSubKey || !*lpSubKey) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED,
                           nullptr, phkResult, nullptr);
}

// Closing a predefined key succeeds and does nothing, so it stays usable. Closing another handle
// twice gives ERROR_INVALID_HANDLE until its slot is used again.
LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    Store& store = Store::Instance();
    auto lock = store.Acquire();
    KeyHandle* handle = store.Lookup(hKey);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if (!handle->predefined)
        store.RemoveHandle(hKey);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegFlushKey(HKEY hKey) {
    // Every change is on disk when its call returns: nothing is left to flush.
    Store& store = Store::Instance();
    auto lock = store.Acquire();
    KeyHandle* handle = nullptr;
    Key* key = nullptr;
    // No right is needed, but the handle must be known and its key must still exist, so a deleted
    // key answers ERROR_KEY_DELETED.
    return Open(store, hKey, 0, &handle, &key);
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    Store& store = Store::Instance();
    auto lock = store.Acquire();
    KeyHandle* handle = nullptr;
    Key* key = nullptr;
    if (LONG rc = Open(store, hKey, KEY_QUERY_VALUE, &handle, &key))
        return rc;
    // The value lives in the hive's tree, and a reload would free it. The lock is held until
    // CopyData has finished with it.
    const Value* v = key->FindValue(ValueName(lpValueName));
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    return CopyData(*v, lpType, lpData, lpcbData);
}

// Reads the default value of hKey or of a sub-key through a temporary handle. It takes no lock
// itself, because the functions it calls each acquire the store's lock in turn.
LSTATUS WINAPI RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    HKEY key = hKey;
    if (lpSubKey && *lpSubKey) {
        if (LONG rc = RegOpenKeyExA(hKey, lpSubKey, 0, KEY_QUERY_VALUE, &key))
            return rc;
    }
    // The size is kept in a DWORD of its own, since RegQueryValueExA wants one and the caller
    // passes a LONG.
    DWORD size = lpcbData ? static_cast<DWORD>(*lpcbData) : 0;
    LONG rc = RegQueryValueExA(key, "", nullptr, nullptr, reinterpret_cast<LPBYTE>(lpData),
                               lpcbData ? &size : nullptr);
    if (rc == ERROR_FILE_NOT_FOUND) {
        // a key without a default value answers the empty text
        rc = ERROR_SUCCESS;
        if (lpData && size < 1)
            rc = ERROR_MORE_DATA;
        else if (lpData)
            lpData[0] = '\0';
        // The empty text counts its terminator, so the size is 1. It is set for a buffer of 0
        // bytes as well, where it tells the caller how much to bring.
        size = 1;
    }
    // Written back on failure too: after ERROR_MORE_DATA it holds the size needed.
    if (lpcbData)
        *lpcbData = static_cast<LONG>(size);
    // The handles differ only when a sub-key was opened above; the caller's own handle must stay
    // open.
    if (key != hKey)
        RegCloseKey(key);
    return rc;
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                              const BYTE* lpData, DWORD cbData) {
    // A null pointer is accepted with a count of 0 and stores an empty value.
    if (!lpData && cbData)
        return ERROR_NOACCESS;
    const std::string_view name = ValueName(lpValueName);
    if (name.size() > kMaxValueName)
        return ERROR_INVALID_PARAMETER;
    const std::string_view bytes(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    Store& store = Store::Instance();
    auto lock = store.Acquire();
    KeyHandle* handle = nullptr;
    Key* key = nullptr;
    if (LONG rc = Open(store, hKey, KEY_SET_VALUE, &handle, &key))
        return rc;
    // Type and bytes must both match. The shortcut also leaves the key's last write time as it was
    // and makes no other process reload.
    if (const Value* v = key->FindValue(name); v && v->type == dwType && v->data == bytes)
        return ERROR_SUCCESS;  // already so: no need to rewrite the hive
    return store.Write(handle->hive, [&](bool* changed) -> LONG {
        Key* k = nullptr;
        // Write may have reloaded the hive, which frees the tree that key points into. The handle
        // itself stays valid because the lock is held, so it is resolved again.
        if (LONG rc = store.ResolveKey(*handle, &k))
            return rc;
        k->SetValue(name, dwType, bytes);
        k->lastWrite = Store::Now();
        *changed = true;
        return ERROR_SUCCESS;
    });
}

// Sets a default value as text, creating the sub-key first when it does not exist. These are two
// separate writes: if setting the value fails, a key created here remains.
LSTATUS WINAPI RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData) {
    if (dwType != REG_SZ || !lpData)
        return ERROR_INVALID_PARAMETER;
    HKEY key = hKey;
    if (lpSubKey && *lpSubKey) {
        if (LONG rc = RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_SET_VALUE, nullptr, &key, nullptr))
            return rc;
    }
    // the text with its terminator, whatever cbData says
    LONG rc = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpData),
                             static_cast<DWORD>(std::strlen(lpData) + 1));
    if (key != hKey)
        RegCloseKey(key);
    return rc;
}

LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    const std::string_view name = ValueName(lpValueName);
    Store& store = Store::Instance();
    auto lock = store.Acquire();
    KeyHandle* handle = nullptr;
    Key* key = nullptr;
    if (LONG rc = Open(store, hKey, KEY_SET_VALUE, &handle, &key))
        return rc;
    // An absent value is reported from the loaded tree, without taking the file lock.
    if (!key->FindValue(name))
        return ERROR_FILE_NOT_FOUND;
    return store.Write(handle->hive, [&](bool* changed) -> LONG {
        Key* k = nullptr;
        if (LONG rc = store.ResolveKey(*handle, &k))
            return rc;
        // Asked again because another process may have deleted the value before the file lock was
        // taken. The error comes before any change, so nothing is written.
        if (!k->DeleteValue(name))
            return ERROR_FILE_NOT_FOUND;
        k->lastWrite = Store::Now();
        *changed = true;
        return ERROR_SUCCESS;
    });
}

// Deletes one key that has no sub-keys. An empty, non-null sub-key names the handle's own key,
// which can go unless the handle is predefined or the key is a hive's root.
LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::string_view> parts;
    if (LONG rc = SplitPath(lpSubKey, &parts))
        return rc;
    Store& store = Store::Instance();
    auto lock = store.Acquire();
    KeyHandle* base = store.Lookup(hKey);
    if (!base)
        return ERROR_INVALID_HANDLE;
    // The rights of the handle do not matter: NT opens the sub-key itself for deletion.
    auto find = [&](Key** target) -> LONG {
        // This search runs twice, once to refuse early without the file lock and once under it, so
        // it starts from the handle each time.
        Key* k = nullptr;
        if (LONG rc = store.ResolveKey(*base, &k))
            return rc;
        for (std::string_view part : parts) {
            k = k->FindChild(part);
            if (!k)
                return ERROR_FILE_NOT_FOUND;
        }
        // a hive's own key, the classes root and a key with sub-keys cannot go
        if (!k->Parent() || (parts.empty() && base->predefined) || !k->Children().empty())
            return ERROR_ACCESS_DENIED;
        if (!store.Writable(base->hive))
            return ERROR_ACCESS_DENIED;
        *target = k;
        return ERROR_SUCCESS;
    };
    Key* target = nullptr;
    if (LONG rc = find(&target))
        return rc;
    const int hive = base->hive;
    return store.Write(hive, [&](bool* changed) -> LONG {
        // Another process may have removed the key or given it a sub-key since the first search,
        // and a reload would leave target pointing into a freed tree.
        if (LONG rc = find(&target))
            return rc;
        // The parent is fetched first, as target must not be used once it has been removed.
        Key* parent = target->Parent();
        parent->lastWrite = Store::Now();
        parent->RemoveChild(target);
        // Other handles may have cached a pointer to the removed key. The new version makes them
        // walk their paths again and answer ERROR_KEY_DELETED.
        store.TreeReshaped(hive);
        *changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                             LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                             PFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass))
        return ERROR_INVALID_PARAMETER;
    Store& store = Store::Instance();
    auto lock = store.Acquire();
    KeyHandle* handle = nullptr;
    Key* key = nullptr;
    if (LONG rc = Open(store, hKey, KEY_ENUMERATE_SUB_KEYS, &handle, &key))
        return rc;
    // The index is a place in the list as it stands at this call, so keys added or deleted between
    // calls can shift what a caller sees.
    if (dwIndex >= key->Children().size())
        return ERROR_NO_MORE_ITEMS;
    const Key& child = *key->Children()[dwIndex];
    // The class buffer is measured before the name is copied, so a failure on either leaves the
    // outputs untouched.
    if (lpClass && child.ClassName().size() + 1 > *lpcchClass)
        return ERROR_MORE_DATA;
    if (LONG rc = CopyName(child.Name(), lpName, lpcchName))
        return rc;
    if (lpClass)
        CopyName(child.ClassName(), lpClass, lpcchClass);
    else if (lpcchClass)
        *lpcchClass = static_cast<DWORD>(child.ClassName().size());
    if (lpftLastWriteTime)
        *lpftLastWriteTime = child.lastWrite;
    return ERROR_SUCCESS;
}

// The count is this function's own copy, so the caller gets the name but not its length.
LSTATUS WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
    return RegEnumKeyExA(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    Store& store = Store::Instance();
    auto lock = store.Acquire();
    KeyHandle* handle = nullptr;
    Key* key = nullptr;
    if (LONG rc = Open(store, hKey, KEY_QUERY_VALUE, &handle, &key))
        return rc;
    if (dwIndex >= key->Values().size())
        return ERROR_NO_MORE_ITEMS;
    const Value& v = key->Values()[dwIndex];
    // The name is copied before the data is tried, and its count is changed even if the data then
    // does not fit. For "Path" the count becomes 4, so a second try needs it set back to at least
    // 5.
    if (LONG rc = CopyName(v.name, lpValueName, lpcchValueName))
        return rc;
    return CopyData(v, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen,
                                LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
    if (lpReserved || (lpClass && !lpcchClass))
        return ERROR_INVALID_PARAMETER;
    Store& store = Store::Instance();
    auto lock = store.Acquire();
    KeyHandle* handle = nullptr;
    Key* key = nullptr;
    if (LONG rc = Open(store, hKey, KEY_QUERY_VALUE, &handle, &key))
        return rc;
    if (lpClass) {
        // The class is dealt with first: if it does not fit, its length without the terminator is
        // returned and the other outputs are not filled.
        if (key->ClassName().size() + 1 > *lpcchClass) {
            *lpcchClass = static_cast<DWORD>(key->ClassName().size());
            return ERROR_MORE_DATA;
        }
        CopyName(key->ClassName(), lpClass, lpcchClass);
    } else if (lpcchClass) {
        *lpcchClass = static_cast<DWORD>(key->ClassName().size());
    }
    // Name and class lengths leave out the terminator: a longest sub-key "Classes" gives 7 and
    // needs a buffer of 8. A key without children or values reports zeros.
    size_t maxName = 0, maxClass = 0, maxValueName = 0;
    DWORD maxValue = 0;
    for (const auto& child : key->Children()) {
        maxName = std::max(maxName, child->Name().size());
        maxClass = std::max(maxClass, child->ClassName().size());
    }
    for (const Value& v : key->Values()) {
        maxValueName = std::max(maxValueName, v.name.size());
        // The answered size is used, not the stored one, so a buffer of this maximum takes the
        // data of any value here with its terminators.
        maxValue = std::max(maxValue, AnsweredSize(v));
    }
    if (lpcSubKeys)
        *lpcSubKeys = static_cast<DWORD>(key->Children().size());
    if (lpcbMaxSubKeyLen)
        *lpcbMaxSubKeyLen = static_cast<DWORD>(maxName);
    if (lpcbMaxClassLen)
        *lpcbMaxClassLen = static_cast<DWORD>(maxClass);
    if (lpcValues)
        *lpcValues = static_cast<DWORD>(key->Values().size());
    if (lpcbMaxValueNameLen)
        *lpcbMaxValueNameLen = static_cast<DWORD>(maxValueName);
    if (lpcbMaxValueLen)
        *lpcbMaxValueLen = maxValue;
    if (lpcbSecurityDescriptor)
        *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime)
        *lpftLastWriteTime = key->lastWrite;
    return ERROR_SUCCESS;
}
