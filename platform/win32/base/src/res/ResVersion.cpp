// Version blocks of module files, read from the file without loading it: the module's table is
// found through the ELF dynamic symbol table (or the file is a bare table as kavlo-rc --binary
// writes it), and its RT_VERSION resource is handed out.
//
// The caller's buffer: the block (its root length L), at align4(L) a 4-byte mark, then room for
// the ANSI copies of the block's texts, each at the same offset as its 16-bit original.
// VerQueryValueA writes the ANSI text there, as the real platform does in its own buffer.
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "plat/CodePage.h"
#include "plat/Modules.h"
#include "plat/Paths.h"
#include "res/ResTable.h"
#include "w32kernel.h"
#include "w32res.h"

namespace plat::res {
namespace {

// Largest table or section read into memory, so that a size field in a file cannot ask for an
// allocation without limit.
constexpr uint64_t kMaxTable = 512ull << 20;
constexpr char kAnsiMark[4] = {'K', 'V', 'A', '+'};  // room for ANSI texts follows
// Written when the caller's buffer was short. VerQueryValueA then still answers for binary values
// and empty texts, but refuses other texts because their copies have no room.
constexpr char kNoAnsiMark[4] = {'K', 'V', 'A', '-'};

// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40.
size_t Align4(size_t v) {
    return (v + 3) & ~size_t(3);
}
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Closes its descriptor on every way out of the scope. A negative one is held but not closed, so
// the result of a failed open can be wrapped too.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

// Loops because pread may return less than was asked. End of file counts as failure, and the
// buffer may then be partly filled.
bool ReadAt(int fd, uint64_t offset, void* into, size_t size) {
    auto p = static_cast<char*>(into);
    while (size) {
        ssize_t n = pread(fd, p, size, static_cast<off_t>(offset));
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The bytes of the table a 64-bit little-endian ELF file exports, or false.
bool ElfTable(int fd, uint64_t fileSize, std::vector<uint8_t>* table) {
    Elf64_Ehdr eh;
    if (fileSize < sizeof eh || !ReadAt(fd, 0, &eh, sizeof eh))
        return false;
    if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB ||
        eh.e_shentsize < sizeof(Elf64_Shdr) || eh.e_shoff == 0 || eh.e_shoff > fileSize)
        return false;
    uint64_t count = eh.e_shnum;
    // ELF stores 0 here when the number of sections is too large for the field; the real number is
    // then in the first section header's sh_size.
    if (count == 0) {
        Elf64_Shdr first;
        if (!ReadAt(fd, eh.e_shoff, &first, sizeof first))
            return false;
        count = first.sh_size;
    }
    // Dividing instead of multiplying cannot overflow, and it limits the vector below to headers
    // the file has room for.
    if (count == 0 || count > (fileSize - eh.e_shoff) / eh.e_shentsize)
        return false;
    std::vector<Elf64_Shdr> sections(count);
    for (uint64_t i = 0; i < count; ++i)
        if (!ReadAt(fd, eh.e_shoff + i * eh.e_shentsize, &sections[i], sizeof(Elf64_Shdr)))
            return false;
    // Reads a whole section. SHT_NOBITS sections have no bytes in the file, so their offset and
    // size must not be used for reading.
    auto readSection = [&](const Elf64_Shdr& s, std::vector<uint8_t>& out) {
        if (s.sh_type == SHT_NOBITS || s.sh_offset > fileSize ||
            s.sh_size > fileSize - s.sh_offset || s.sh_size > kMaxTable)
            return false;
        out.resize(s.sh_size);
        return s.sh_size == 0 || ReadAt(fd, s.sh_offset, out.data(), out.size());
    };
    const char* wanted = "KavloResourceTable";
    const size_t wantedLength = std::strlen(wanted);
    // The dynamic symbols come first because they remain in a stripped file; the full symbol table
    // is the second choice.
    for (uint32_t kind : {uint32_t(SHT_DYNSYM), uint32_t(SHT_SYMTAB)}) {
        for (const Elf64_Shdr& symtab : sections) {
            // sh_link gives the section with the symbols' names. The minimum entry size also keeps
            // the loop below moving forward.
            if (symtab.sh_type != kind || symtab.sh_link >= count ||
                symtab.sh_entsize < sizeof(Elf64_Sym))
                continue;
            std::vector<uint8_t> syms, names;
            if (!readSection(symtab, syms) || !readSection(sections[symtab.sh_link], names))
                continue;
            for (size_t at = 0; at + sizeof(Elf64_Sym) <= syms.size(); at += symtab.sh_entsize) {
                Elf64_Sym sym;
                std::memcpy(&sym, syms.data() + at, sizeof sym);
                // The comparison includes the terminating zero, so a longer name that only begins
                // this way does not match.
                if (sym.st_name >= names.size() || names.size() - sym.st_name < wantedLength + 1 ||
                    std::memcmp(names.data() + sym.st_name, wanted, wantedLength + 1) != 0)
                    continue;
                // The first symbol of this name decides. One that is undefined, or whose section
                // index is a reserved value beyond the table, ends the search with false.
                if (sym.st_shndx == SHN_UNDEF || sym.st_shndx >= count || sym.st_size > kMaxTable)
                    return false;
                const Elf64_Shdr& holder = sections[sym.st_shndx];
                if (holder.sh_type == SHT_NOBITS || sym.st_value < holder.sh_addr ||
                    sym.st_value - holder.sh_addr > holder.sh_size ||
                    sym.st_size > holder.sh_size - (sym.st_value - holder.sh_addr))
                    return false;
                // Turns the symbol's address into a file position through its section: with
                // sh_addr 0x2000, sh_offset 0x1000 and st_value 0x2040, the table starts at
                // 0x1040.
                uint64_t offset = holder.sh_offset + (sym.st_value - holder.sh_addr);
                if (offset > fileSize || sym.st_size > fileSize - offset)
                    return false;
                table->resize(sym.st_size);
                return sym.st_size == 0 || ReadAt(fd, offset, table->data(), table->size());
            }
        }
    }
    return false;
}

// The Linux file a version query names; a bare file name is also looked for beside the program.
std::string FileFor(LPCSTR name) {
    std::string linux = ToLinuxPath(FullWindowsPath(name));
    struct stat st {};
    if (!linux.empty() && stat(linux.c_str(), &st) == 0)
        return linux;
    if (!std::strpbrk(name, "\\/:")) {
        if (const ModuleInfo* exe = ModuleInfoOf(ExecutableModule())) {
            std::string folder =
                exe->windowsPath.substr(0, exe->windowsPath.find_last_of('\\') + 1);
            std::string beside = ToLinuxPath(folder + name);
            if (!beside.empty() && stat(beside.c_str(), &st) == 0)
                return beside;
        }
    }
    // Returned although nothing was found there, so that the caller's open fails and sets the
    // error.
    return linux;
}

// The version block of a file, or false with the last error set.
bool LoadVersionBlock(LPCSTR name, std::vector<uint8_t>* block) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string path = FileFor(name);
    Fd fd(path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    // The checks use the open descriptor, so type and size belong to the very file that is read
    // below.
    if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    const auto fileSize = static_cast<uint64_t>(st.st_size);
    char magic[4] = {};
    std::vector<uint8_t> bytes;
    bool ok = false;
    if (fileSize >= 4 && ReadAt(fd.Get(), 0, magic, 4)) {
        if (std::memcmp(magic, "KRES", 4) == 0 && fileSize <= kMaxTable) {
            bytes.resize(fileSize);
            ok = ReadAt(fd.Get(), 0, bytes.data(), bytes.size());
        } else if (std::memcmp(magic, ELFMAG, SELFMAG) == 0) {
            ok = ElfTable(fd.Get(), fileSize, &bytes);
        }
    }
    if (!ok) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    // The table points into bytes, and both end with this function; that is why the block is
    // copied out at the end.
    auto table = Table::Parse(bytes.data(), bytes.size());
    Key type, first;
    type.id = 16;  // RT_VERSION
    first.id = 1;
    const Entry* e = table ? table->FindAny(type, first) : nullptr;
    if (!e) {
        SetLastError(table ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    // A block begins with its own length, which may be less than the resource's size: with 92 in a
    // resource of 96 bytes, 92 are copied. Below 6 there is no room for the three header words.
    uint16_t length = e->size >= 6 ? Get16(e->data) : 0;
    if (length < 6 || length > e->size) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    block->assign(e->data, e->data + length);
    return true;
}

// One node of a version block, bounds-checked against its parent.
struct Node {
    // All offsets count from the start of the whole block, not of the node, because alignment is
    // measured from there too.
    size_t start = 0, end = 0;
    uint16_t valueLength = 0, type = 0;
    std::u16string key;
    size_t keyEnd = 0;  // the key's terminator: two zero bytes
    size_t valueOffset = 0, valueBytes = 0, children = 0;
};

// Reads one node at start, which must end by limit. False means it is malformed, and n may then be
// half filled.
bool ParseNode(const uint8_t* base, size_t start, size_t limit, Node* n) {
    if (start + 6 > limit)
        return false;
    size_t length = Get16(base + start);
    // A length of at least 6 also guarantees that a walk over siblings advances.
    if (length < 6 || length > limit - start)
        return false;
    n->start = start;
    n->end = start + length;
    n->valueLength = Get16(base + start + 2);
    n->type = Get16(base + start + 4);
    n->key.clear();
    size_t at = start + 6;
    for (;;) {
        if (at + 2 > n->end)
            return false;
        char16_t c = static_cast<char16_t>(Get16(base + at));
        at += 2;
        if (!c)
            break;
        n->key.push_back(c);
    }
    n->keyEnd = at - 2;
    // For a root with the key "VS_VERSION_INFO", the 6 header bytes and 32 key bytes end at 38, so
    // the value starts at 40; with a value of 52 bytes the children start at 92.
    n->valueOffset = std::min(Align4(at), n->end);
    // Texts (type 1) give their length in 16-bit units, binary values in bytes. The result is cut
    // at the node's end.
    size_t bytes = n->type == 1 ? size_t(n->valueLength) * 2 : n->valueLength;
    n->valueBytes = std::min(bytes, n->end - n->valueOffset);
    n->children = std::min(Align4(n->valueOffset + n->valueBytes), n->end);
    return true;
}

}  // namespace
}  // namespace plat::res

using namespace plat::res;

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle)
        *lpdwHandle = 0;
    std::vector<uint8_t> block;
    if (!LoadVersionBlock(lptstrFilename, &block))
        return 0;
    size_t a = Align4(block.size());
    // Block, mark and ANSI room, in the layout GetFileVersionInfoA fills: a block of 90 bytes
    // gives 92 + 4 + 92 = 188.
    return static_cast<DWORD>(a + 4 + a);
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    if (!lpData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<uint8_t> block;
    if (!LoadVersionBlock(lptstrFilename, &block))
        return FALSE;
    auto out = static_cast<uint8_t*>(lpData);
    size_t a = Align4(block.size());
    if (dwLen >= a + 4 + a) {
        std::memcpy(out, block.data(), block.size());
        std::memset(out + block.size(), 0, a - block.size());
        std::memcpy(out + a, kAnsiMark, 4);
        std::memset(out + a + 4, 0, a);
        return TRUE;
    }
    // A short buffer takes what fits; the block is cut so that its mark still lies inside.
    if (dwLen < 12) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // For dwLen 100 at most 96 bytes of the block are kept, which leaves the last 4 for the mark.
    size_t keep = std::min(block.size(), (static_cast<size_t>(dwLen) - 4) & ~size_t(3));
    std::memcpy(out, block.data(), keep);
    // The root's length must match the cut, since VerQueryValueA finds the mark from it and takes
    // it as the limit for all nodes. A child that crosses the cut no longer parses and ends the
    // search.
    Put16(out, static_cast<uint16_t>(keep));
    std::memcpy(out + Align4(keep), kNoAnsiMark, 4);
    return TRUE;
}

BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (!pBlock || !lpSubBlock || !lplpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto base = static_cast<const uint8_t*>(pBlock);
    Node node;
    // No buffer size is passed in, so the root's own length is the limit. The block must be one
    // that GetFileVersionInfoA filled.
    if (!ParseNode(base, 0, Get16(base), &node)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    const size_t total = node.end;
    std::string path = lpSubBlock;
    size_t at = 0;
    // Goes down one level for each name between backslashes. Empty names are skipped, so "\" stays
    // at the root and a leading backslash makes no difference.
    while (at < path.size()) {
        size_t next = path.find('\\', at);
        if (next == std::string::npos)
            next = path.size();
        if (next > at) {
            std::u16string want = FoldAscii(plat::AnsiToWide(path.substr(at, next - at)));
            Node child;
            bool found = false;
            for (size_t c = node.children; c + 6 <= node.end;) {
                if (!ParseNode(base, c, node.end, &child))
                    break;
                if (FoldAscii(child.key) == want) {
                    found = true;
                    break;
                }
                // Siblings start at the next multiple of 4 after the previous one's end.
                c = Align4(child.end);
            }
            if (!found) {
                SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
                return FALSE;
            }
            node = child;
        }
        at = next + 1;
    }
    // Only the root starts at 0. A root without a value is an error, while a child without one
    // still succeeds below.
    if (node.start == 0 && node.valueBytes == 0) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    // Binary values are handed out in place with their length in bytes. An empty text has no value
    // to point at, so its key's terminator serves as the empty string, with length 0.
    if (node.type != 1 || node.valueLength == 0) {
        *lplpBuffer = const_cast<uint8_t*>(base + node.valueOffset);
        if (puLen)
            *puLen = node.type == 1 ? 0 : node.valueLength;
        if (node.type == 1)
            *lplpBuffer = const_cast<uint8_t*>(base + node.keyEnd);  // an empty text: ""

        return TRUE;
    }
    // A text: its ANSI copy goes into the room after the block, at the text's own offset.
    size_t area = Align4(total);
    if (std::memcmp(base + area, kAnsiMark, 4) != 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::u16string text;
    // Stops at the first zero, so padding or a second text stored in the same value is left out.
    for (size_t i = 0; i + 2 <= node.valueBytes; i += 2) {
        char16_t c = static_cast<char16_t>(Get16(base + node.valueOffset + i));
        if (!c)
            break;
        text.push_back(c);
    }
    std::string ansi = plat::WideToAnsi(text);
    if (ansi.size() + 1 > node.valueBytes)
        ansi.resize(node.valueBytes - 1);
    // In a block of 90 bytes the mark is at 92, so a text at offset 40 gets its copy at 92 + 4 +
    // 40 = 136. Each text has its own place, so pointers from earlier queries keep their contents.
    auto into = const_cast<uint8_t*>(base + area + 4 + node.valueOffset);
    std::memcpy(into, ansi.data(), ansi.size());
    into[ansi.size()] = 0;
    *lplpBuffer = into;
    // The length counts the terminator: "1.0" gives 4.
    if (puLen)
        *puLen = static_cast<UINT>(ansi.size() + 1);
    return TRUE;
}
