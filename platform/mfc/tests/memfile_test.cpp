// CMemFile: growth in steps, attached and detached blocks, the allocation overridables, positions
// and the direct buffer an archive uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "afx.h"

namespace {

// Shows the protected fields and counts the allocation overridables, as derived memory files do.
class ProbeMemFile : public CMemFile {
public:
    using CMemFile::CMemFile;
    ~ProbeMemFile() override {
        if (m_lpBuffer)
            Close();
    }
    UINT Grow() const { return m_nGrowBytes; }
    DWORD BufferSize() const { return m_nBufferSize; }
    BYTE* Buffer() const { return m_lpBuffer; }
    int allocs = 0, reallocs = 0, frees = 0;

protected:
    BYTE* Alloc(DWORD n) override {
        ++allocs;
        return CMemFile::Alloc(n);
    }
    BYTE* Realloc(BYTE* p, DWORD n) override {
        ++reallocs;
        return CMemFile::Realloc(p, n);
    }
    void Free(BYTE* p) override {
        ++frees;
        CMemFile::Free(p);
    }
};

TEST(MemFile, GrowsInStepsOfItsGrowthSize) {
    ProbeMemFile file(1000);
    EXPECT_EQ(file.BufferSize(), 0u);
    file.Write("x", 1);
    EXPECT_EQ(file.BufferSize(), 1000u);
    EXPECT_EQ(file.allocs, 1);
    BYTE big[2500] = {};
    file.Write(big, sizeof big);
    EXPECT_EQ(file.BufferSize(), 3000u);  // two more steps
    EXPECT_EQ(file.reallocs, 1);
    EXPECT_EQ(file.GetLength(), 2501u);
    file.Close();
    EXPECT_EQ(file.frees, 1);
    EXPECT_EQ(file.Grow(), 0u);  // closing forgets the growth size
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(MemFile, PositionsAndLength) {
    CMemFile file;
    file.Write("abcdef", 6);
    EXPECT_EQ(file.Seek(2, CFile::begin), 2);
    char buf[8] = {};
    EXPECT_EQ(file.Read(buf, 3), 3u);
    EXPECT_STREQ(buf, "cde");
    EXPECT_EQ(file.Read(buf, 8), 1u);
    EXPECT_EQ(file.Read(buf, 8), 0u);
    // Writing beyond the end fills the gap with zeros.
    file.Seek(10, CFile::begin);
    file.Write("z", 1);
    EXPECT_EQ(file.GetLength(), 11u);
    file.SeekToBegin();
    char all[11];
    file.Read(all, 11);
    EXPECT_EQ(std::memcmp(all, "abcdef\0\0\0\0z", 11), 0);
    file.SetLength(3);
    EXPECT_EQ(file.GetPosition(), 3u);
    EXPECT_EQ(file.GetLength(), 3u);
    try {
        file.Seek(-4, CFile::current);
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
        e->Delete();
    }
    CFileStatus status;
    EXPECT_TRUE(file.GetStatus(status));
    EXPECT_EQ(status.m_size, 3);
}

TEST(MemFile, AttachedBlocks) {
    // Without growth the file is the block: its length is the block's size and it cannot grow.
    BYTE block[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
    CMemFile fixed(block, sizeof block);
    EXPECT_EQ(fixed.GetLength(), 8u);
    char buf[9] = {};
    fixed.Read(buf, 8);
    EXPECT_STREQ(buf, "12345678");
    fixed.SeekToBegin();
    fixed.Write("ab", 2);
    EXPECT_EQ(block[0], 'a');
    try {
        fixed.Seek(0, CFile::end);
        fixed.Write("x", 1);
        ADD_FAILURE() << "no exception";
    } catch (CMemoryException* e) {
        e->Delete();
    }
    EXPECT_EQ(fixed.Detach(), block);
    EXPECT_EQ(fixed.GetLength(), 0u);

    // With growth the file starts empty over the block and reallocates it.
    auto* heap = static_cast<BYTE*>(std::malloc(4));
    ProbeMemFile growing(nullptr, 0, 0);
    growing.Attach(heap, 4, 16);
    EXPECT_EQ(growing.GetLength(), 0u);
    growing.Write("0123456789", 10);
    EXPECT_EQ(growing.BufferSize(), 20u);
    EXPECT_EQ(growing.reallocs, 1);
    BYTE* taken = growing.Detach();
    EXPECT_EQ(std::memcmp(taken, "0123456789", 10), 0);
    EXPECT_EQ(growing.Buffer(), nullptr);
    std::free(taken);
    EXPECT_EQ(growing.frees, 0);  // an attached block is never freed by the file
}

TEST(MemFile, DirectBufferForArchives) {
    CMemFile file(100);
    EXPECT_EQ(file.GetBufferPtr(CFile::bufferCheck), static_cast<UINT>(CFile::bufferDirect));
    void* start = nullptr;
    void* max = nullptr;
    UINT n = file.GetBufferPtr(CFile::bufferWrite, 10, &start, &max);
    EXPECT_EQ(n, 10u);
    std::memcpy(start, "direct", 6);
    file.GetBufferPtr(CFile::bufferCommit, 6);
    EXPECT_EQ(file.GetLength(), 6u);
    EXPECT_EQ(file.GetPosition(), 6u);
    file.SeekToBegin();
    n = file.GetBufferPtr(CFile::bufferRead, 100, &start, &max);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(std::memcmp(start, "direct", 6), 0);
    EXPECT_EQ(file.GetPosition(), 6u);  // the window is consumed

    // Plain files offer no direct access.
    CFile plain;
    EXPECT_EQ(plain.GetBufferPtr(CFile::bufferCheck), 0u);
}

TEST(MemFile, UnsupportedOperations) {
    CMemFile file;
    for (int what = 0; what < 2; ++what) {
        try {
            if (what == 0)
                delete file.Duplicate();
            else
                file.LockRange(0, 1);
            ADD_FAILURE() << "no exception";
        } catch (CNotSupportedException* e) {
            e->Delete();
        }
    }
}

}  // namespace
