// The network as the machine root describes it: drive letters of machine.ini [Connections], and
// the servers and shares laid out under <root>/unc. Without either there is no network.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "file/FileInternal.h"
#include "plat/CodePage.h"
#include "plat/IniFile.h"
#include "plat/Kernel.h"
#include "plat/Paths.h"
#include "plat/Root.h"
#include "winnetwk.h"

namespace plat {
namespace {

// Reported as the provider of each entry, and accepted by WNetOpenEnumA as the name of the top
// level.
constexpr const char* kProvider = "Kavlo Network";

// Holds its own strings, since the caller's buffer is filled later. An empty local name or comment
// is handed out as a null pointer.
struct Resource {
    DWORD scope, type, display, usage;
    std::string local, remote, comment, provider;
};

// The list is taken once when the enumeration opens, so later changes to the folders or
// connections do not show in it.
class NetEnum : public KernelObject {
public:
    const char* TypeName() const override { return "NetEnum"; }
    std::vector<Resource> items;
    size_t next = 0;
};

// Lists visible subfolders as ANSI names; a folder that cannot be opened gives an empty list. stat
// follows links, so a link to a folder counts as one.
std::vector<std::string> Folders(const std::string& path) {
    std::vector<std::string> out;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            struct stat st {};
            std::string ansi = Utf8ToAnsi(e->d_name);
            // A name that does not survive the trip to ANSI and back is left out, as no ANSI
            // caller could ask for it again.
            if (stat((path + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                AnsiToUtf8(ansi) == e->d_name)
                out.push_back(ansi);
        }
        closedir(dir);
    }
    // readdir has no fixed order; sorting by folded name gives callers a steady one.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return FoldName(a) < FoldName(b); });
    return out;
}

std::vector<char> ConnectedLetters() {
    std::vector<char> out;
    for (char c = 'A'; c <= 'Z'; ++c)
        if (!ConnectionOf(c).empty())
            out.push_back(c);
    return out;
}

// One connected letter or one server folder is enough. It is worked out anew on each call, so
// changes to the root take effect at once.
bool NetworkPresent() { return !ConnectedLetters().empty() || !Folders(MachineRoot() + "/unc").empty(); }

// Changes ASCII letters and leaves other bytes as they are.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return s;
}

}  // namespace
}  // namespace plat

using namespace plat;

// Builds the complete list at once and wraps it in a handle. Errors are returned directly, not
// through SetLastError.
DWORD WINAPI WNetOpenEnumA(DWORD dwScope, DWORD dwType, DWORD dwUsage, LPNETRESOURCEA lpNetResource, LPHANDLE lphEnum) {
    if (!lphEnum)
        return ERROR_INVALID_PARAMETER;
    *lphEnum = nullptr;
    if (!NetworkPresent())
        return ERROR_NO_NETWORK;
    auto e = std::make_shared<NetEnum>();
    // RESOURCETYPE_ANY is zero and cannot be found by a bit test, so it is compared on its own.
    bool disks = dwType == RESOURCETYPE_ANY || (dwType & RESOURCETYPE_DISK);
    if (dwScope == RESOURCE_CONNECTED || dwScope == RESOURCE_REMEMBERED) {
        // A request for printers only gives an empty enumeration, not an error.
        for (char c : disks ? ConnectedLetters() : std::vector<char>{}) {
            e->items.push_back({dwScope, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE,
                                std::string(1, c) + ":", ConnectionOf(c), "", kProvider});
        }
    } else if (dwScope == RESOURCE_GLOBALNET) {
        const std::string unc = MachineRoot() + "/unc";
        std::string container = lpNetResource && lpNetResource->lpRemoteName ? lpNetResource->lpRemoteName : "";
        // No resource, an empty name and the provider's name all mean the top level.
        if (container.empty() || container == kProvider) {
            // the top level: the servers
            if (dwUsage == 0 || (dwUsage & RESOURCEUSAGE_CONTAINER))
                for (const std::string& server : Folders(unc))
                    e->items.push_back({RESOURCE_GLOBALNET, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER,
                                        RESOURCEUSAGE_CONTAINER, "", "\\\\" + Upper(server), "", kProvider});
        } else if (container.size() > 2 && container[0] == '\\' && container[1] == '\\') {
            // "\\SRV" leaves "SRV"; "\\SRV\DATA" still holds a separator and is refused as a
            // share.
            std::string server = container.substr(2);
            if (server.find('\\') != std::string::npos)
                return ERROR_INVALID_PARAMETER;  // a share contains nothing to enumerate
            // Goes through the path look-up, so the server is found whatever the case of its
            // folder.
            std::string folder = ToLinuxPath("\\\\" + server);
            struct stat st {};
            if (stat(folder.c_str(), &st) != 0)
                return ERROR_BAD_NETPATH;
            // Shares are connectable disks, so a request for containers alone gets an empty list.
            // A usage of 0 asks for any kind.
            if (disks && (dwUsage == 0 || (dwUsage & RESOURCEUSAGE_CONNECTABLE)))
                for (const std::string& share : Folders(folder))
                    e->items.push_back({RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE,
                                        RESOURCEUSAGE_CONNECTABLE, "", "\\\\" + Upper(server) + "\\" + share, "",
                                        kProvider});
        } else {
            return ERROR_INVALID_PARAMETER;
        }
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    *lphEnum = AddHandle(e);
    return NO_ERROR;
}

// Copies as many entries as fit and as the caller wants, and the next call goes on from there. The
// pointers written lead into the caller's buffer, so they last as long as it does.
DWORD WINAPI WNetEnumResourceA(HANDLE hEnum, LPDWORD lpcCount, LPVOID lpBuffer, LPDWORD lpBufferSize) {
    auto e = LookupHandleAs<NetEnum>(hEnum);
    if (!e)
        return ERROR_INVALID_HANDLE;
    if (!lpcCount || !lpBufferSize)
        return ERROR_INVALID_PARAMETER;
    if (e->next >= e->items.size()) {
        *lpcCount = 0;
        return ERROR_NO_MORE_ITEMS;
    }
    // Records at the front of the buffer, their strings packed from its end.
    auto* buffer = static_cast<char*>(lpBuffer);
    // A null buffer counts as size 0: nothing fits, and the caller learns the size needed.
    DWORD size = lpBuffer ? *lpBufferSize : 0;
    DWORD wanted = *lpcCount;
    DWORD count = 0;
    // The free space lies between front and back; an entry is written only if it fits there whole.
    size_t front = 0, back = size;
    // Counts a byte for each empty string, though some are handed out as null, so it never asks
    // for too little. For "F:", "\\SRV\DATA", no comment and "Kavlo Network" that is 3 + 11 + 1 +
    // 14 = 29 bytes beside the structure.
    auto needFor = [](const Resource& r) {
        size_t n = sizeof(NETRESOURCEA);
        for (const std::string* s : {&r.local, &r.remote, &r.comment, &r.provider})
            n += s->size() + 1;
        return n;
    };
    while (e->next < e->items.size() && count < wanted) {
        const Resource& r = e->items[e->next];
        if (front + needFor(r) > back)
            break;
        auto* nr = reinterpret_cast<NETRESOURCEA*>(buffer + front);
        front += sizeof(NETRESOURCEA);
        auto put = [&](const std::string& s) -> LPSTR {
            back -= s.size() + 1;
            std::memcpy(buffer + back, s.c_str(), s.size() + 1);
            return buffer + back;
        };
        nr->dwScope = r.scope;
        nr->dwType = r.type;
        nr->dwDisplayType = r.display;
        nr->dwUsage = r.usage;
        nr->lpLocalName = r.local.empty() ? nullptr : put(r.local);
        nr->lpRemoteName = put(r.remote);
        nr->lpComment = r.comment.empty() ? nullptr : put(r.comment);
        nr->lpProvider = put(r.provider);
        ++count;
        ++e->next;
    }
    // The cursor has not moved, so a retry with the size reported here starts at the same entry.
    if (count == 0) {
        *lpBufferSize = static_cast<DWORD>(needFor(e->items[e->next]));
        return ERROR_MORE_DATA;
    }
    *lpcCount = count;
    return NO_ERROR;
}

DWORD WINAPI WNetCloseEnum(HANDLE hEnum) {
    // The type is checked first, so a file or other handle passed by mistake is not removed.
    if (!LookupHandleAs<NetEnum>(hEnum))
        return ERROR_INVALID_HANDLE;
    RemoveHandle(hEnum);
    return NO_ERROR;
}

DWORD WINAPI WNetGetConnectionA(LPCSTR lpLocalName, LPSTR lpRemoteName, LPDWORD lpnLength) {
    if (!lpLocalName || !lpnLength)
        return ERROR_INVALID_PARAMETER;
    std::string local = lpLocalName;
    char c = local.empty() ? 0 : local[0];
    if (c >= 'a' && c <= 'z')
        c = char(c - 32);
    // Takes exactly a letter and a colon: "f:" passes, "F:\" and "F" do not. An empty name arrives
    // as 0 and fails the range test.
    if (c < 'A' || c > 'Z' || local.size() != 2 || local[1] != ':')
        return ERROR_BAD_DEVICE;
    std::string remote = ConnectionOf(c);
    if (remote.empty())
        return NetworkPresent() ? ERROR_NOT_CONNECTED : ERROR_NO_NETWORK;
    // The length reported includes the terminator, so "\\SRV\DATA" asks for 11.
    if (!lpRemoteName || *lpnLength < remote.size() + 1) {
        *lpnLength = static_cast<DWORD>(remote.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpRemoteName, remote.c_str(), remote.size() + 1);
    return NO_ERROR;
}
