// A module's resource table and version block from any bytes: the table reader behind
// FindResource/LoadResource/LoadString, and the file readers of GetFileVersionInfo (a bare table or
// an ELF module) with VerQueryValue over what they hand out. Nothing is read outside the input.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_kit.h"
#include "res/ResTable.h"

namespace {

using plat::res::Entry;
using plat::res::Key;

Key Id(uint16_t id) {
    Key k;
    k.id = id;
    return k;
}

Key Name(const char16_t* name) {
    Key k;
    k.isId = false;
    k.name = name;
    return k;
}

// Reads every byte of an entry, so that the sanitizer sees a range beyond the input.
uint32_t Touch(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    return sum;
}

void QueryVersion(const uint8_t* block, size_t size) {
    // The buffer as GetFileVersionInfo lays it out must be the only memory the queries touch.
    static const char* const paths[] = {
        "\\",
        "\\VarFileInfo\\Translation",
        "\\StringFileInfo\\040904B0\\FileVersion",
        "\\StringFileInfo\\040904E4\\ProductName",
        "\\StringFileInfo\\040904b0\\CompanyName",
        "\\\\StringFileInfo\\\\",
        "",
    };
    for (const char* path : paths) {
        void* value = nullptr;
        UINT length = 0;
        if (VerQueryValueA(block, path, &value, &length) && value && length) {
            auto p = static_cast<const uint8_t*>(value);
            if (p < block || p > block + size)
                std::abort();
            Touch(p, std::min<size_t>(length, static_cast<size_t>(block + size - p)));
        }
    }
}

void ReadTable(const uint8_t* data, size_t size) {
    auto table = plat::res::Table::Parse(data, size);
    if (!table)
        return;
    static const uint16_t types[] = {1, 2, 3, 4, 5, 6, 9, 10, 12, 14, 16, 23, 24};
    const Key names[] = {Id(1), Id(2), Id(101), Id(5000), Name(u"PALETTE"), Name(u"RBF")};
    for (uint16_t t : types) {
        for (const Key& name : names) {
            for (WORD language : {WORD(0), WORD(0x0409), WORD(0x0407)}) {
                DWORD error = 0;
                const Entry* e = table->Find(Id(t), name, language, &error);
                if (!e)
                    continue;
                if (table->FromRecord(e->record) != e)
                    std::abort();
                Touch(e->data, e->size);
            }
        }
        const Entry* any = table->FindAny(Id(t), Id(1));
        if (!any)
            continue;
        Touch(any->data, any->size);
        if (t == 6) {  // a string block: sixteen counted strings
            for (UINT i = 0; i < 17; ++i) {
                const char16_t* text = nullptr;
                size_t length = 0;
                if (plat::res::StringInBlock(*any, i, &text, &length))
                    Touch(reinterpret_cast<const uint8_t*>(text), length * 2);
            }
        }
    }
    (void)table->FromRecord(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_kit::MakeRoot();
    // The table reader over the bytes themselves (tables are 8-aligned in a module).
    std::vector<uint64_t> aligned((size + 7) / 8);
    if (size)
        std::memcpy(aligned.data(), data, size);
    ReadTable(reinterpret_cast<const uint8_t*>(aligned.data()), size);

    // The file readers: a bare table or an ELF module that exports one.
    const char* file = "C:\\fuzz.dll";
    if (!fuzz_kit::WriteInput(file, data, size))
        return 0;
    DWORD handle = 0;
    DWORD need = GetFileVersionInfoSizeA(file, &handle);
    if (need == 0 || need > (1u << 20))
        return 0;
    std::vector<uint8_t> block(need);
    if (GetFileVersionInfoA(file, 0, need, block.data()))
        QueryVersion(block.data(), block.size());
    // A buffer too short for the whole block takes a cut copy that must still query safely.
    DWORD shorter = need / 3;
    std::vector<uint8_t> cut(shorter ? shorter : 1);
    if (GetFileVersionInfoA(file, 0, shorter, cut.data()))
        QueryVersion(cut.data(), cut.size());
    return 0;
}
