// Damaged resource tables, module files and version blocks are refused cleanly: every size and
// offset is checked before it is followed (the sanitizer build catches any read out of bounds).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "windows.h"

using kavlo::test::TempRoot;

namespace {

using Bytes = std::vector<uint8_t>;

struct B {
    Bytes d;
    B& u8(unsigned v) {
        d.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    B& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    B& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    B& wz(const std::u16string& s) {
        for (char16_t c : s)
            u16(c);
        return u16(0);
    }
    B& align(size_t n) {
        while (d.size() % n)
            u8(0);
        return *this;
    }
    void put16(size_t at, unsigned v) {
        d[at] = v & 0xFF;
        d[at + 1] = (v >> 8) & 0xFF;
    }
};

// A version block: the root with its fixed part, StringFileInfo\040904b0\P = "ab".
Bytes VersionBlock() {
    B b;
    b.u16(0).u16(52).u16(0).wz(u"VS_VERSION_INFO").align(4);
    b.u32(0xFEEF04BD).u32(0x10000);
    for (int i = 0; i < 11; ++i)
        b.u32(0);
    size_t sfi = b.d.size();
    b.u16(0).u16(0).u16(1).wz(u"StringFileInfo").align(4);
    size_t st = b.d.size();
    b.u16(0).u16(0).u16(1).wz(u"040904b0").align(4);
    size_t p = b.d.size();
    b.u16(0).u16(3).u16(1).wz(u"P").align(4).wz(u"ab");
    size_t end = b.d.size();
    b.put16(p, static_cast<unsigned>(end - p));
    b.put16(st, static_cast<unsigned>(end - st));
    b.put16(sfi, static_cast<unsigned>(end - sfi));
    b.put16(0, static_cast<unsigned>(end));
    return b.d;
}

// A table as kavlo-rc writes it: a named resource (so the name pool is used) and the version block.
Bytes Table() {
    Bytes version = VersionBlock();
    B pool;
    pool.u16(1).u16('T').u16(1).u16('N');
    const uint32_t entries = 32, poolAt = entries + 2 * 24;
    const uint32_t dataA = (poolAt + static_cast<uint32_t>(pool.d.size()) + 7) & ~7u;
    const uint32_t dataB = dataA + 8;
    const uint32_t size = (dataB + static_cast<uint32_t>(version.size()) + 7) & ~7u;
    B t;
    t.u8('K').u8('R').u8('E').u8('S').u16(1).u16(32).u32(size).u32(2).u32(entries).u32(poolAt);
    t.u32(static_cast<uint32_t>(pool.d.size())).u32(24);
    t.u32(16).u32(1).u16(0x409).u16(0).u32(dataB).u32(static_cast<uint32_t>(version.size())).u32(0);
    t.u32(0x80000000).u32(0x80000004).u16(0x409).u16(0).u32(dataA).u32(3).u32(0);
    t.d.insert(t.d.end(), pool.d.begin(), pool.d.end());
    t.align(8).u8(1).u8(2).u8(3).align(8);
    t.d.insert(t.d.end(), version.begin(), version.end());
    t.align(8);
    return t.d;
}

class ResTable : public ::testing::Test {
protected:
    // Writes bytes as C:\t.bin and asks for its version block; answers the size (0: refused).
    DWORD SizeOf(const Bytes& file) {
        std::ofstream(root_.Linux("drive_c/t.bin"), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        DWORD size = GetFileVersionInfoSizeA("C:\\t.bin", nullptr);
        if (size) {
            // Whatever is accepted must also read back in full.
            Bytes buf(size);
            EXPECT_TRUE(GetFileVersionInfoA("C:\\t.bin", 0, size, buf.data()));
            LPVOID p;
            UINT len;
            VerQueryValueA(buf.data(), "\\StringFileInfo\\040904b0\\P", &p, &len);
        }
        return size;
    }

    TempRoot root_;
};

TEST_F(ResTable, SoundBareTableGivesItsVersionBlock) {
    Bytes t = Table();
    ASSERT_GT(SizeOf(t), 0u);
    Bytes buf(GetFileVersionInfoSizeA("C:\\t.bin", nullptr));
    ASSERT_TRUE(GetFileVersionInfoA("C:\\t.bin", 0, static_cast<DWORD>(buf.size()), buf.data()));
    LPVOID p = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(buf.data(), "\\StringFileInfo\\040904b0\\P", &p, &len));
    EXPECT_STREQ(static_cast<const char*>(p), "ab");
}

TEST_F(ResTable, EveryTruncationIsRefused) {
    Bytes t = Table();
    for (size_t n = 0; n < t.size(); ++n)
        EXPECT_EQ(SizeOf(Bytes(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n))), 0u) << n;
}

TEST_F(ResTable, WildFieldsAreRefusedOrStayInside) {
    const Bytes t = Table();
    const uint32_t size = static_cast<uint32_t>(t.size());
    const uint32_t wild[] = {0,          1,          3,          size - 1,   size,      size + 1,
                             0x7FFFFFFF, 0x80000000, 0x8000FFFF, 0xFFFFFFF0, 0xFFFFFFFF};
    // Every 32-bit field of the header, the entries and the name pool.
    for (size_t at = 4; at + 4 <= 32 + 2 * 24 + 8; at += 2) {
        for (uint32_t v : wild) {
            Bytes d = t;
            std::memcpy(&d[at], &v, 4);
            SizeOf(d);
        }
    }
    // The magic and version must match.
    Bytes d = t;
    d[0] = 'k';
    EXPECT_EQ(SizeOf(d), 0u);
    d = t;
    d[4] = 2;
    EXPECT_EQ(SizeOf(d), 0u);
    // Data that runs past the end, or a name that runs past the pool.
    d = t;
    uint32_t past = size - 8;
    std::memcpy(&d[32 + 12], &past, 4);
    EXPECT_EQ(SizeOf(d), 0u);
    d = t;
    uint16_t longName = 500;
    std::memcpy(&d[32 + 2 * 24], &longName, 2);
    EXPECT_EQ(SizeOf(d), 0u);
}

TEST_F(ResTable, DamagedVersionBlocksAnswerFalse) {
    const Bytes block = VersionBlock();
    // Root and children with lengths that are zero, too long or end inside a key.
    const size_t sfi = 40 + 52;
    struct Damage {
        size_t at;
        uint16_t value;
    };
    const Damage damages[] = {{sfi, 0},          {sfi, 0xFFFF}, {sfi, 7},
                              {sfi + 2, 0xFFFF}, {2, 0xFFFF},   {0, 5}};
    for (const Damage& dmg : damages) {
        Bytes d = block;
        d[dmg.at] = dmg.value & 0xFF;
        d[dmg.at + 1] = dmg.value >> 8;
        // The caller's buffer: the block and the room GetFileVersionInfo would leave after it.
        d.resize(d.size() * 3 + 16, 0);
        LPVOID p = nullptr;
        UINT len = 0;
        VerQueryValueA(d.data(), "\\", &p, &len);
        EXPECT_FALSE(VerQueryValueA(d.data(), "\\StringFileInfo\\040904b0\\P", &p, &len)) << dmg.at;
    }
    Bytes d = block;
    d.resize(d.size() * 3 + 16, 0);
    LPVOID p = nullptr;
    UINT len = 0;
    EXPECT_FALSE(VerQueryValueA(d.data(), nullptr, &p, &len));
    EXPECT_FALSE(VerQueryValueA(nullptr, "\\", &p, &len));
    EXPECT_FALSE(
        VerQueryValueA(d.data(), "\\StringFileInfo\\040904b0\\P", &p, &len));  // no ANSI room
    EXPECT_TRUE(VerQueryValueA(d.data(), "\\StringFileInfo", &p, &len));
    EXPECT_EQ(len, 0u);
}

TEST_F(ResTable, DamagedModuleFilesAreRefused) {
    std::ifstream in(root_.Linux("drive_c/PROGRAM FILES/KAVLO 400/ResTest.dll"), std::ios::binary);
    const Bytes module((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(module.size(), 1000u);
    EXPECT_GT(SizeOf(module), 0u);
    for (size_t n = 0; n < module.size(); n += module.size() / 61 + 1)
        SizeOf(Bytes(module.begin(), module.begin() + static_cast<std::ptrdiff_t>(n)));
    // Section header offset, entry size and count (ELF64 header fields at 0x28, 0x3A, 0x3C).
    const struct {
        size_t at, width;
        uint64_t value;
    } fields[] = {{0x28, 8, ~0ull},  {0x28, 8, module.size() - 8},
                  {0x3A, 2, 0},      {0x3A, 2, 0xFFFF},
                  {0x3C, 2, 0xFFFF}, {0x3C, 2, 0},
                  {0x04, 1, 1}};
    for (const auto& f : fields) {
        Bytes d = module;
        std::memcpy(&d[f.at], &f.value, f.width);
        SizeOf(d);
    }
    Bytes elfJunk = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0};
    elfJunk.resize(200, 0xEE);
    EXPECT_EQ(SizeOf(elfJunk), 0u);
}

}  // namespace
