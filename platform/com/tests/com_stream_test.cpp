// Streams over global memory: positions, growth, sizes, the block under the stream, clones, copies,
// and the release of data-transfer media.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ole2.h"
#include "w32kernel.h"

namespace {

LARGE_INTEGER Offset(LONGLONG value) {
    LARGE_INTEGER li;
    li.QuadPart = value;
    return li;
}

ULARGE_INTEGER Size(ULONGLONG value) {
    ULARGE_INTEGER ui;
    ui.QuadPart = value;
    return ui;
}

ULONGLONG Position(IStream* stream) {
    ULARGE_INTEGER at{};
    EXPECT_EQ(stream->Seek(Offset(0), STREAM_SEEK_CUR, &at), S_OK);
    return at.QuadPart;
}

ULONGLONG StreamSize(IStream* stream) {
    STATSTG stat;
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    return stat.cbSize.QuadPart;
}

void WriteText(IStream* stream, const std::string& text) {
    ULONG written = 0;
    ASSERT_EQ(stream->Write(text.data(), static_cast<ULONG>(text.size()), &written), S_OK);
    ASSERT_EQ(written, text.size());
}

std::string ReadText(IStream* stream, ULONG count) {
    std::string text(count, '\0');
    ULONG got = 0;
    EXPECT_EQ(stream->Read(text.data(), count, &got), S_OK);
    text.resize(got);
    return text;
}

std::string BlockText(HGLOBAL block) {
    auto* data = static_cast<const char*>(GlobalLock(block));
    std::string text(data, GlobalSize(block));
    GlobalUnlock(block);
    return text;
}

bool BlockAlive(HGLOBAL block) { return GlobalFlags(block) != GMEM_INVALID_HANDLE; }

class ComStream : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream_), S_OK); }
    void TearDown() override {
        if (stream_)
            stream_->Release();
    }
    IStream* stream_ = nullptr;
};

TEST_F(ComStream, GrowsByWritesAndReadsBackAfterSeeking) {
    EXPECT_EQ(StreamSize(stream_), 0u);
    // Many archive-sized writes: the stream grows to hold them all.
    std::vector<char> data(100000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 251);
    for (size_t at = 0; at < data.size(); at += 4096) {
        ULONG n = static_cast<ULONG>(std::min<size_t>(4096, data.size() - at));
        ULONG written = 0;
        ASSERT_EQ(stream_->Write(data.data() + at, n, &written), S_OK);
        ASSERT_EQ(written, n);
    }
    EXPECT_EQ(StreamSize(stream_), data.size());
    EXPECT_EQ(Position(stream_), data.size());

    ULARGE_INTEGER at{};
    ASSERT_EQ(stream_->Seek(Offset(0), STREAM_SEEK_SET, &at), S_OK);
    EXPECT_EQ(at.QuadPart, 0u);
    std::vector<char> back(data.size() + 10);
    ULONG got = 0;
    ASSERT_EQ(stream_->Read(back.data(), static_cast<ULONG>(back.size()), &got), S_OK);
    ASSERT_EQ(got, data.size()) << "a read past the end stops at the end";
    EXPECT_EQ(std::memcmp(back.data(), data.data(), data.size()), 0);
    EXPECT_EQ(stream_->Read(back.data(), 10, &got), S_OK);
    EXPECT_EQ(got, 0u);

    ASSERT_EQ(stream_->Seek(Offset(-10), STREAM_SEEK_END, &at), S_OK);
    EXPECT_EQ(at.QuadPart, data.size() - 10);
    ASSERT_EQ(stream_->Seek(Offset(-5), STREAM_SEEK_CUR, &at), S_OK);
    EXPECT_EQ(at.QuadPart, data.size() - 15);
    EXPECT_EQ(ReadText(stream_, 3), std::string(data.end() - 15, data.end() - 12));
}

TEST_F(ComStream, SeekRefusesBadTargetsAndKeepsThePosition) {
    WriteText(stream_, "abcdef");
    ASSERT_EQ(stream_->Seek(Offset(2), STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(stream_->Seek(Offset(-3), STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream_->Seek(Offset(-7), STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream_->Seek(Offset(0), 3, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream_->Seek(Offset(0x100000000LL), STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(Position(stream_), 2u);
    EXPECT_EQ(stream_->Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(stream_->Write(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
}

TEST_F(ComStream, WritingPastTheEndFillsTheGapWithZeros) {
    WriteText(stream_, "ab");
    ASSERT_EQ(stream_->Seek(Offset(10), STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(StreamSize(stream_), 2u) << "seeking alone does not grow the stream";
    WriteText(stream_, "xyz");
    EXPECT_EQ(StreamSize(stream_), 13u);
    stream_->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(ReadText(stream_, 100), std::string("ab\0\0\0\0\0\0\0\0xyz", 13));
}

TEST_F(ComStream, SetSizeGrowsWithZerosAndTruncatesWithoutMovingThePosition) {
    WriteText(stream_, "0123456789");
    ASSERT_EQ(stream_->Seek(Offset(8), STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(stream_->SetSize(Size(4)), S_OK);
    EXPECT_EQ(StreamSize(stream_), 4u);
    EXPECT_EQ(Position(stream_), 8u);
    EXPECT_EQ(ReadText(stream_, 4), "") << "the position lies past the new end";

    ASSERT_EQ(stream_->SetSize(Size(7)), S_OK);
    stream_->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(ReadText(stream_, 100), std::string("0123\0\0\0", 7));
    EXPECT_EQ(stream_->SetSize(Size(0x100000000ULL)), STG_E_MEDIUMFULL);
    EXPECT_EQ(StreamSize(stream_), 7u);
}

TEST_F(ComStream, TheBlockUnderTheStreamIsTheStreamsMemory) {
    WriteText(stream_, "first");
    HGLOBAL block = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream_, &block), S_OK);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(BlockText(block), "first") << "the block's size is the stream's";

    // Growing keeps the handle of a movable block; the stream sees changes made in the block.
    WriteText(stream_, std::string(5000, '+'));
    HGLOBAL again = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream_, &again), S_OK);
    EXPECT_EQ(again, block);
    EXPECT_EQ(GlobalSize(block), 5005u);
    auto* data = static_cast<char*>(GlobalLock(block));
    data[0] = 'F';
    GlobalUnlock(block);
    stream_->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(ReadText(stream_, 5), "First");

    stream_->Release();
    stream_ = nullptr;
    EXPECT_FALSE(BlockAlive(block)) << "delete-on-release frees the block";

    EXPECT_EQ(GetHGlobalFromStream(nullptr, &block), E_INVALIDARG);
}

TEST(ComStreamOnBlock, StartsWithTheBlocksContentsAndLeavesItToItsOwner) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 5);
    std::memcpy(GlobalLock(block), "hello", 5);
    GlobalUnlock(block);

    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
    EXPECT_EQ(StreamSize(stream), 5u);
    EXPECT_EQ(ReadText(stream, 10), "hello");
    WriteText(stream, ", world");
    stream->Release();

    ASSERT_TRUE(BlockAlive(block));
    EXPECT_EQ(BlockText(block), "hello, world") << "the block ends at the stream's size";
    GlobalFree(block);

    // A fixed block may move as it grows; the stream follows it and frees the new one.
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 2);
    ASSERT_EQ(CreateStreamOnHGlobal(fixed, TRUE, &stream), S_OK);
    WriteText(stream, std::string(3000, 'x'));
    HGLOBAL now = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream, &now), S_OK);
    EXPECT_EQ(GlobalSize(now), 3000u);
    stream->Release();
    EXPECT_FALSE(BlockAlive(now));

    EXPECT_EQ(CreateStreamOnHGlobal(fixed, TRUE, &stream), E_INVALIDARG) << "a freed handle";
    EXPECT_EQ(stream, nullptr);
}

TEST_F(ComStream, ClonesShareTheDataButNotThePosition) {
    WriteText(stream_, "shared");
    IStream* clone = nullptr;
    ASSERT_EQ(stream_->Clone(&clone), S_OK);
    EXPECT_EQ(Position(clone), 6u) << "a clone starts where its original stands";
    WriteText(clone, "!");
    EXPECT_EQ(StreamSize(stream_), 7u);
    stream_->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(ReadText(stream_, 3), "sha");
    EXPECT_EQ(Position(clone), 7u);

    HGLOBAL block = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(clone, &block), S_OK);
    stream_->Release();
    stream_ = nullptr;
    EXPECT_TRUE(BlockAlive(block)) << "the clone still uses the block";
    clone->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(ReadText(clone, 100), "shared!");
    clone->Release();
    EXPECT_FALSE(BlockAlive(block));
}

TEST_F(ComStream, CopyToMovesBothPositionsAndCounts) {
    WriteText(stream_, "0123456789");
    stream_->Seek(Offset(2), STREAM_SEEK_SET, nullptr);
    IStream* target = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &target), S_OK);
    WriteText(target, ">");

    ULARGE_INTEGER read{}, written{};
    ASSERT_EQ(stream_->CopyTo(target, Size(5), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 5u);
    EXPECT_EQ(written.QuadPart, 5u);
    EXPECT_EQ(Position(stream_), 7u);
    ASSERT_EQ(stream_->CopyTo(target, Size(1000), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 3u) << "only what is left";
    target->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(ReadText(target, 100), ">23456789");
    target->Release();

    // Within one block, through a clone, onto an overlapping range.
    IStream* clone = nullptr;
    ASSERT_EQ(stream_->Clone(&clone), S_OK);
    stream_->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
    clone->Seek(Offset(3), STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(stream_->CopyTo(clone, Size(8), &read, &written), S_OK);
    EXPECT_EQ(written.QuadPart, 8u);
    clone->Release();
    stream_->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(ReadText(stream_, 100), "01201234567");
    EXPECT_EQ(stream_->CopyTo(nullptr, Size(1), nullptr, nullptr), STG_E_INVALIDPOINTER);
}

TEST_F(ComStream, StatAndTheUnsupportedOperations) {
    WriteText(stream_, "abc");
    STATSTG stat;
    std::memset(&stat, 0xCC, sizeof stat);
    ASSERT_EQ(stream_->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
    EXPECT_EQ(stat.cbSize.QuadPart, 3u);
    EXPECT_EQ(stat.pwcsName, nullptr) << "a memory stream has no name to free";
    EXPECT_EQ(stat.clsid, CLSID_NULL);
    EXPECT_EQ(stream_->Stat(nullptr, STATFLAG_DEFAULT), STG_E_INVALIDPOINTER);
    EXPECT_EQ(stream_->Stat(&stat, 8), STG_E_INVALIDFLAG);
    EXPECT_EQ(stream_->LockRegion(Size(0), Size(1), LOCK_EXCLUSIVE), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream_->Commit(STGC_DEFAULT), S_OK);

    void* sequential = nullptr;
    ASSERT_EQ(stream_->QueryInterface(IID_ISequentialStream, &sequential), S_OK);
    static_cast<ISequentialStream*>(sequential)->Release();
}

// A counting object that stands in for a medium's owner or a stream.
struct Counted final : public IUnknown {
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    ULONG refs = 1;
};

TEST(ComStgMedium, ReleaseFreesWhatTheMediumHolds) {
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 16);
    HGLOBAL block = medium.hGlobal;
    ReleaseStgMedium(&medium);
    EXPECT_FALSE(BlockAlive(block));
    EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_NULL));

    // With an owner, the owner frees the block: only the owner is released.
    Counted owner;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block = GlobalAlloc(GMEM_MOVEABLE, 16);
    medium.pUnkForRelease = &owner;
    ReleaseStgMedium(&medium);
    EXPECT_TRUE(BlockAlive(block));
    EXPECT_EQ(owner.refs, 0u);
    GlobalFree(block);

    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    HGLOBAL under = nullptr;
    GetHGlobalFromStream(stream, &under);
    medium.tymed = TYMED_ISTREAM;
    medium.pstm = stream;
    ReleaseStgMedium(&medium);
    EXPECT_FALSE(BlockAlive(under)) << "the stream was released";
}

}  // namespace
