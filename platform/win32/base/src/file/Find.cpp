// FindFirstFile and friends: the Windows wildcard rules over a snapshot of the folder, sorted by
// name without regard to case as the Windows file system lists them.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "file/FileInternal.h"
#include "plat/CodePage.h"
#include "plat/Kernel.h"
#include "plat/Paths.h"

namespace plat {
namespace {

// One search: FindFirstFileA fills results in full, and FindNextFileA only steps through them.
// Files added or removed later do not alter a running search.
class FindObject : public KernelObject {
public:
    const char* TypeName() const override { return "Find"; }
    std::vector<WIN32_FIND_DATAA> results;
    // Index of the entry the next FindNextFileA call hands out.
    size_t next = 0;
};

// DosStar is a "*" followed by a dot, and DosDot a dot followed by a wildcard or by the end of the
// mask. Only Lit uses the character in Token.
enum class Tok { Lit, Star, Qm, DosStar, DosDot };
struct Token {
    Tok kind;
    char c;
};

// The mask as the file system sees it: "?" stops at a dot or the end, "*" before a dot stops at
// the last dot of the name, a dot before a wildcard (or at the end) also matches the end.
std::vector<Token> Compile(std::string mask) {
    // "*.*" has to match names without a dot too, which the token rules alone should not have to
    // decide.
    if (mask == "*.*")
        mask = "*";
    std::vector<Token> out;
    for (size_t i = 0; i < mask.size(); ++i) {
        char c = mask[i];
        char n = i + 1 < mask.size() ? mask[i + 1] : 0;
        if (c == '?')
            out.push_back({Tok::Qm, 0});
        else if (c == '*')
            out.push_back({n == '.' ? Tok::DosStar : Tok::Star, 0});
        else if (c == '.' && (n == '?' || n == '*' || n == 0))
            out.push_back({Tok::DosDot, 0});
        else
            out.push_back({Tok::Lit, c});
    }
    return out;
}

// Matches tokens from ti against the name from ni, trying again recursively at each star. Case is
// not handled here: the caller folds both mask and name.
bool Match(const std::vector<Token>& t, size_t ti, const std::string& name, size_t ni) {
    while (ti < t.size()) {
        switch (t[ti].kind) {
        case Tok::Lit:
            if (ni >= name.size() || name[ni] != t[ti].c)
                return false;
            ++ti, ++ni;
            break;
        case Tok::Qm:
            if (ni >= name.size() || name[ni] == '.') {
                while (ti < t.size() && t[ti].kind == Tok::Qm)
                    ++ti;  // the rest of the run matches nothing
            } else {
                ++ti, ++ni;
            }
            break;
        case Tok::DosDot:
            if (ni >= name.size()) {
                ++ti;
            } else if (name[ni] == '.') {
                ++ti, ++ni;
            } else {
                return false;
            }
            break;
        case Tok::Star:
            // Tries the longest stretch first, down to none. The test compares k before lowering
            // it, so the loop also ends properly when ni is 0.
            for (size_t k = name.size() + 1; k-- > ni;)
                if (Match(t, ti + 1, name, k))
                    return true;
            return false;
        case Tok::DosStar: {
            // The star may not run past the last dot. For "*." and "a.b" it stops at index 1, the
            // dot takes index 1, "b" is left over and the match fails; "readme" has no dot and
            // matches.
            size_t lastDot = name.find_last_of('.');
            size_t limit = lastDot != std::string::npos && lastDot >= ni ? lastDot : name.size();
            for (size_t k = limit + 1; k-- > ni;)
                if (Match(t, ti + 1, name, k))
                    return true;
            return false;
        }
        }
    }
    // The mask has to use up the whole name; a matching beginning is not enough.
    return ni == name.size();
}

// Answers false for a name that does not fit cFileName with its terminator, or whose file cannot
// be examined. FindFirstFileA then leaves the entry out and goes on.
bool Fill(const std::string& linux, const std::string& ansiName, WIN32_FIND_DATAA* d) {
    FileInfo info;
    if (ansiName.size() >= MAX_PATH || !InfoOfPath(linux, &info))
        return false;
    std::memset(d, 0, sizeof *d);
    d->dwFileAttributes = info.attributes;
    d->ftCreationTime = info.creation;
    d->ftLastAccessTime = info.access;
    d->ftLastWriteTime = info.write;
    d->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    d->nFileSizeLow = static_cast<DWORD>(info.size);
    std::memcpy(d->cFileName, ansiName.c_str(), ansiName.size() + 1);
    return true;
}

}  // namespace
}  // namespace plat

using namespace plat;

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    auto fail = [](uint32_t e) {
        SetLastError(e);
        return INVALID_HANDLE_VALUE;
    };
    if (!lpFileName || !lpFindFileData)
        return fail(ERROR_INVALID_PARAMETER);
    std::string input = lpFileName;
    for (char& c : input)
        if (c == '/')
            c = '\\';
    size_t cut = input.find_last_of('\\');
    // A drive without a backslash: "C:*.txt" is cut after the colon into folder "C:" and mask
    // "*.txt".
    if (cut == std::string::npos && input.size() >= 2 && input[1] == ':')
        cut = 1;
    std::string folder = cut == std::string::npos ? std::string(".") : input.substr(0, cut + 1);
    std::string mask = cut == std::string::npos ? input : input.substr(cut + 1);
    // A path that ends in a backslash names no entry to look for, so "C:\" fails here.
    if (mask.empty())
        return fail(ERROR_FILE_NOT_FOUND);
    Target t;
    uint32_t error = 0;
    if (!ResolveTarget(folder.c_str(), &t, &error))
        return fail(error);
    struct stat st {};
    if (stat(t.linux.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(ERROR_PATH_NOT_FOUND);
    // The root of a drive has no parent, and Windows lists no "." or ".." there.
    bool atRoot = Split(t.full).parts.empty();

    std::vector<Token> tokens = Compile(FoldName(mask));
    auto obj = std::make_shared<FindObject>();
    std::vector<std::pair<std::string, WIN32_FIND_DATAA>> found;  // folded name, data
    auto consider = [&](const std::string& ansi, const std::string& linux) {
        std::string folded = FoldName(ansi);
        if (!Match(tokens, 0, folded, 0))
            return;
        WIN32_FIND_DATAA d;
        if (Fill(linux, ansi, &d))
            found.emplace_back(folded, d);
    };
    if (!atRoot) {
        consider(".", t.linux);
        consider("..", t.linux + "/..");
    }
    if (DIR* dir = opendir(t.linux.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
                continue;
            std::string ansi = Utf8ToAnsi(e->d_name);
            if (AnsiToUtf8(ansi) != e->d_name)
                continue;  // no ANSI name reaches it
            consider(ansi, t.linux + "/" + e->d_name);
        }
        closedir(dir);
    }
    if (found.empty())
        return fail(ERROR_FILE_NOT_FOUND);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        bool da = a.first == "." || a.first == "..", db = b.first == "." || b.first == "..";
        if (da != db)
            return da;  // "." and ".." come first
        if (a.first != b.first)
            return a.first < b.first;
        // A Linux folder may hold "A.txt" and "a.txt" side by side. Their folded names are equal,
        // so the real names settle a fixed order.
        return std::strcmp(a.second.cFileName, b.second.cFileName) < 0;
    });
    for (auto& f : found)
        obj->results.push_back(f.second);
    *lpFindFileData = obj->results[0];
    // Entry 0 has just been handed out. It exists, since an empty list has already failed above.
    obj->next = 1;
    HANDLE h = AddHandle(obj);
    SetLastError(ERROR_SUCCESS);
    return h;
}

// Steps on even without a buffer, so that entry is skipped. Past the last one, each further call
// gives ERROR_NO_MORE_FILES.
BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    auto f = LookupHandleAs<FindObject>(hFindFile);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    if (f->next >= f->results.size())
        return Fail(ERROR_NO_MORE_FILES);
    if (lpFindFileData)
        *lpFindFileData = f->results[f->next];
    ++f->next;
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    // Checked first, so that a handle that does not lead to a search is refused instead of
    // removed.
    if (!LookupHandleAs<FindObject>(hFindFile))
        return Fail(ERROR_INVALID_HANDLE);
    RemoveHandle(hFindFile);
    return TRUE;
}
