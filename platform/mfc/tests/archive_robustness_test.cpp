// Loading hostile or damaged archives: each failure has its cause, nothing crashes, and nothing is
// allocated beyond what the remaining bytes can fill. Also the archive's life cycle: flush
// positions, close, abort and the no-flush-on-delete mode.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "ArchiveKit.h"
#include "kavlo/TempRoot.h"

// The largest single allocation while a test watches: global operator new is replaced for the
// whole test program (the framework's strings and buffers use it).
namespace {
// Feeds hand-built and truncated byte sequences to loading archives and compares the exception
// cause with the expected one, then checks where buffered bytes end up on flush, close, abort and
// destruction. Most load tests build bytes with ByteBuilder and pass them to LoadCause, where -1
// means the load succeeded. StoreSample and LoadSample form a matching pair used for truncation
// and for a disk file. The replaced operator new records the largest request while g_watch is set,
// which lets one test bound what a false length can allocate.
std::atomic<bool> g_watch{false};
// Holds the largest single request, not a sum, so it has to be set to 0 before each measurement.
std::atomic<size_t> g_largest{0};
}  // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    if (g_watch.load(std::memory_order_relaxed)) {
        size_t seen = g_largest.load(std::memory_order_relaxed);
        // A failed exchange reloads seen with the current maximum, so the loop ends once the value
        // is stored or another thread has recorded one at least as large.
        while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
        }
    }
    // operator new must not return null for size 0, which malloc(0) may do, hence the 1.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Both forms of delete must use free, because the replaced operator new takes its memory from
// malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

class ArchiveRobustness : public ::testing::Test {
protected:
    // A load that throws never hands its objects to the test, so they are freed here through the
    // set that CArchBase keeps.
    void TearDown() override { CArchBase::DeleteLive(); }
};

// The typed operator asks for a CArchPoint, so an object of an unrelated class is refused although
// the archive itself is well formed.
auto ReadPoint = [](CArchive& ar) {
    CArchPoint* p;
    ar >> p;
};

// The embedded NUL case declares 11 characters: the 10 of CArchPoint and a zero. A lookup that
// stopped at the zero would find a real class, so the full length has to count.
TEST_F(ArchiveRobustness, WrongUnknownAndUnserializableClassesAreBadClass) {
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"another class", ByteBuilder().NewClass("CArchOther", 1).bytes},
        {"unknown name", ByteBuilder().NewClass("CNoSuchClass", 1).bytes},
        {"name of 64 characters", ByteBuilder().NewClass(std::string(64, 'C'), 1).bytes},
        {"dynamic only", ByteBuilder().NewClass("CArchDynamic", 0xFFFF).bytes},
        {"embedded NUL", ByteBuilder().Word(0xFFFF).Word(1).Word(11).Text("CArchPoint").Text(std::string(1, '\0')).bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Medium m : kMedia)
            EXPECT_EQ(LoadCause(m, 512, c.bytes, ReadPoint), CArchiveException::badClass);
    }
    // A back reference to an object of another class is also a bad class.
    Bytes bytes = ByteBuilder().NewClass("CArchOther", 1).Word(2).bytes;
    // The new class takes index 1 and its object index 2, so Word(2) points back to the
    // CArchOther. The first read accepts any class; the failure must come from the second.
    EXPECT_EQ(LoadCause(Medium::Memory, 512, bytes,
                        [](CArchive& ar) {
                            CObject* any = ar.ReadObject(NULL);
                            EXPECT_NE(any, nullptr);
                            ReadPoint(ar);
                        }),
              CArchiveException::badClass);
    // So is a further object of the class read last when another class is asked for, while its
    // base class is accepted.
    Bytes run = ByteBuilder().NewClass("CArchPoint", 1).Dword(0).Dword(0).bytes;
    // 0x8001 is the class bit 0x8000 with class index 1, so these points need no class name. Their
    // x values are 0, 1 and 2, and the fourth object read therefore has x equal to 2.
    for (int i = 0; i < 3; ++i)
        run = ByteBuilder{run}.Word(0x8001).Dword(i).Dword(0).bytes;
    // The requested class changes between reads of the same stored class, so a check passed for
    // one read must not be taken as valid for the next.
    auto readRunAs = [&](const CRuntimeClass* pLast) {
        return LoadCause(Medium::Memory, 512, run, [pLast](CArchive& ar) {
            ar.ReadObject(NULL);
            ar.ReadObject(RUNTIME_CLASS(CArchPoint));
            ar.ReadObject(NULL);
            CObject* last = ar.ReadObject(pLast);
            EXPECT_EQ(static_cast<CArchPoint*>(last)->x, 2);
        });
    };
    EXPECT_EQ(readRunAs(RUNTIME_CLASS(CArchOther)), CArchiveException::badClass);
    EXPECT_EQ(readRunAs(RUNTIME_CLASS(CArchBase)), -1);
    EXPECT_EQ(readRunAs(RUNTIME_CLASS(CArchPoint)), -1);
}

TEST_F(ArchiveRobustness, SchemaTheClassDoesNotAcceptIsBadSchema) {
    // The class has schema 2 without VERSIONABLE_SCHEMA, so both older and newer numbers must be
    // refused; the load of schema 2 below shows that the bytes are otherwise good.
    for (WORD stored : {0, 1, 3}) {
        Bytes bytes = ByteBuilder().NewClass("CArchSchema2", stored).bytes;
        EXPECT_EQ(LoadCause(Medium::Memory, 512, bytes,
                            [](CArchive& ar) { ar.ReadObject(RUNTIME_CLASS(CArchSchema2)); }),
                  CArchiveException::badSchema);
    }
    Bytes good = ByteBuilder().NewClass("CArchSchema2", 2).bytes;
    EXPECT_EQ(LoadCause(Medium::Memory, 512, good,
                        [](CArchive& ar) { ar.ReadObject(RUNTIME_CLASS(CArchSchema2)); }),
              -1);
}

// Word 0x7FFF announces a 32-bit index in the next DWORD, whose top bit marks a class. 0x12345678
// is thus an object index and 0xFFFFFFFF a class index, neither of them ever numbered.
TEST_F(ArchiveRobustness, IndicesOutOfRangeOrOfTheWrongKindAreBadIndex) {
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"object index never numbered", ByteBuilder().Word(5).bytes},
        {"class index never numbered", ByteBuilder().Word(0x8003).bytes},
        {"class index 0", ByteBuilder().Word(0x8000).bytes},
        {"big object index", ByteBuilder().Word(0x7FFF).Dword(0x12345678).bytes},
        {"big class index", ByteBuilder().Word(0x7FFF).Dword(0xFFFFFFFF).bytes},
        // index 1 is a class: it cannot stand for an object, and an object cannot be a class
        {"class used as object", ByteBuilder().NewClass("CArchPoint", 1).Dword(0).Dword(0).Word(1).bytes},
        {"object used as class", ByteBuilder().NewClass("CArchPoint", 1).Dword(0).Dword(0).Word(0x8002).bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadCause(Medium::Stream, 512, c.bytes,
                            [](CArchive& ar) {
                                // The loop ends by exception alone. The last two cases need it,
                                // since a valid point is read before the bad tag. Were the tag
                                // accepted, reading on would end with another cause and fail the
                                // test.
                                for (;;)
                                    ar.ReadObject(NULL);
                            }),
                  CArchiveException::badIndex);
    }
    // ReadClass without room for an object tag refuses one.
    EXPECT_EQ(LoadCause(Medium::Memory, 512, ByteBuilder().Word(0).bytes,
                        [](CArchive& ar) { ar.SerializeClass(RUNTIME_CLASS(CArchPoint)); }),
              CArchiveException::badIndex);
}

// A sample of everything an archive holds, stored and loaded the same way.
void StoreSample(CArchive& ar) {
    // Static objects keep their addresses for the whole store, which matters because the archive
    // recognizes an object it has already written by its pointer. They do not come from operator
    // new, so DeleteLive leaves them alone.
    static CArchNode root, leaf;
    static CArchPoint point(1, 2);
    static CArchVersioned versioned;
    root.child = &leaf;
    // 300 characters do not fit the one-byte length, and the 70000 further down do not fit the
    // 16-bit one, so the sample covers each width of length prefix.
    root.name = CString('n', 300);
    leaf.child = &point;
    leaf.name = "leaf";
    ar << static_cast<DWORD>(0xDEADBEEF) << CString("hello") << 3.5;
    ar.WriteCount(0x12345);
    // Storing root also stores leaf and point through the child pointers. The numbering is class
    // 1, root 2, leaf 3, class 4, point 5, so the last two items here become the back references 5
    // and 3.
    ar << &root << &versioned << &point << &leaf;
    ar << CString('w', 70000);
    ar << static_cast<WORD>(0x1234);
}

// Must read in exactly the order and types of StoreSample, as plain values carry no type mark. It
// checks no values; callers look at whether it throws.
void LoadSample(CArchive& ar) {
    DWORD d;
    CString s;
    double g;
    ar >> d >> s >> g;
    ar.ReadCount();
    CArchNode* root;
    CArchVersioned* versioned;
    CArchPoint* point;
    CArchNode* leaf;
    ar >> root >> versioned >> point >> leaf;
    ar >> s;
    WORD w;
    ar >> w;
}

TEST_F(ArchiveRobustness, EveryTruncationIsEndOfFile) {
    Bytes full = Store(StoreSample);
    // The uncut sample has to load first, otherwise an end of file below would prove nothing about
    // the cut.
    ASSERT_EQ(LoadCause(Medium::Memory, 512, full, LoadSample), -1);
    CArchBase::DeleteLive();
    // Every cut up to the last string, then a stride through it.
    for (size_t cut = 0; cut < full.size(); cut += (cut < 600 || cut > full.size() - 8) ? 1 : 997) {
        // What precedes the 70000-character string takes about 400 bytes, so the single steps
        // below 600 cut every tag, length and number there at each of its bytes.
        Bytes part(full.begin(), full.begin() + static_cast<long>(cut));
        for (Medium m : kMedia) {
            int cause = LoadCause(m, 512, part, LoadSample);
            ASSERT_EQ(cause, CArchiveException::endOfFile) << "cut " << cut << " " << MediumName(m);
        }
        // Each failed load leaves its finished and half-read objects behind; freeing them per cut
        // keeps them from piling up over the loop.
        CArchBase::DeleteLive();
    }
}

// The first two cases claim 0x7FFFFFF0 characters, the second of them 16-bit ones, which would be
// 0xFFFFFFE0 bytes. The third has the one-byte escape 0xFF and then the word 0xFFF0, so 65520
// characters with three bytes present.
TEST_F(ArchiveRobustness, HugeLengthsAllocateNothingBeyondTheRemainingBytes) {
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"narrow string", ByteBuilder()({0xFF, 0xFF, 0xFF}).Dword(0x7FFFFFF0).Text("just a few bytes").bytes},
        {"16-bit string", ByteBuilder()({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}).Dword(0x7FFFFFF0).Text("abcd").bytes},
        {"word length", ByteBuilder()({0xFF, 0xF0, 0xFF}).Text("abc").bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Medium m : kMedia) {
            SCOPED_TRACE(MediumName(m));
            g_largest = 0;
            g_watch = true;
            int cause = LoadCause(m, 512, c.bytes, [](CArchive& ar) {
                CString s;
                ar >> s;
            });
            // Watching stops before the checks, since a failure message allocates memory of its
            // own.
            g_watch = false;
            EXPECT_EQ(cause, CArchiveException::endOfFile);
            // A stream that cannot tell its length is read in steps of 64 KB at most.
            size_t limit = m == Medium::Trickle ? 2 * 65536 + 4096 : 4096 + 64;
            // Where the length is known the limit is 4160 bytes, so even the 65520 of the third
            // case would exceed it. Trickle gets 135168, room for two 64 KB steps and some slack.
            EXPECT_LE(g_largest.load(), limit);
        }
    }
}

TEST_F(ArchiveRobustness, EnsureRemainingGuardsCallerCounts) {
    // The word 0xFFFF says that the count follows as a DWORD, so ReadCount yields 1000000 and
    // leaves 4 bytes.
    Bytes bytes = ByteBuilder().Word(0xFFFF).Dword(1000000).Dword(1).bytes;
    LoadWith(Medium::Stream, 512, bytes, [](CArchive& ar) {
        DWORD n = ar.ReadCount();
        EXPECT_EQ(ar.GetBytesRemaining(), 4u);
        // Asking for exactly what is left must pass.
        ar.EnsureRemaining(4);
        try {
            // The count is widened before the multiplication. In 32 bits a count of 0x40000001
            // times 4 would wrap to 4 and pass the check.
            ar.EnsureRemaining(static_cast<ULONGLONG>(n) * 4);
            ADD_FAILURE() << "no exception";
        } catch (CArchiveException* e) {
            EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
            e->Delete();
        }
    });
    LoadWith(Medium::Trickle, 512, bytes, [](CArchive& ar) {
        ar.ReadCount();
        EXPECT_EQ(ar.GetBytesRemaining(), ~0ULL);  // cannot tell
    });
}

TEST_F(ArchiveRobustness, DeepNestingIsRefusedNotAStackOverflow) {
    // For depth 3 this gives the class with its first node, two 0x8001 tags, a null child and
    // three zero lengths. The bytes are complete at any depth, so the depth alone can cause a
    // refusal.
    auto nested = [](int depth) {
        ByteBuilder b;
        b.NewClass("CArchNode", 1);
        for (int i = 1; i < depth; ++i)
            b.Word(0x8001);  // the child: another node of the known class
        b.Word(0);           // innermost child: null
        for (int i = 0; i < depth; ++i)
            b({0});          // the names, all empty
        return b.bytes;
    };
    auto read = [](CArchive& ar) {
        CArchNode* node;
        ar >> node;
    };
    EXPECT_EQ(LoadCause(Medium::Memory, 512, nested(100), read), -1);
    CArchBase::DeleteLive();
    // 1000 levels above the limit leaves no doubt about the exact boundary; the cause must be
    // generic, not an end of file or a bad index.
    EXPECT_EQ(LoadCause(Medium::Memory, 512, nested(int(CArchive::nMaxLoadDepth) + 1000), read),
              CArchiveException::generic);
}

TEST_F(ArchiveRobustness, DirectionIsChecked) {
    // Eight zero bytes are present, so the refusal comes from the direction and not from a lack of
    // data.
    EXPECT_EQ(LoadCause(Medium::Memory, 512, Bytes(8), [](CArchive& ar) { ar << 1; }),
              CArchiveException::readOnly);
    EXPECT_EQ(LoadCause(Medium::Stream, 512, Bytes(8), [](CArchive& ar) { ar.WriteObject(NULL); }),
              CArchiveException::readOnly);
    try {
        Store([](CArchive& ar) {
            int i;
            ar >> i;
        });
        ADD_FAILURE() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::writeOnly);
        e->Delete();
    }
}

TEST_F(ArchiveRobustness, TooManyObjectsIsBadIndex) {
    // A derived archive may lower the numbering limit; the limit itself is fixed.
    struct SmallArchive : CArchive {
        SmallArchive(CFile* f, UINT mode) : CArchive(f, mode) { m_nMaxMapCount = 4; }
    };
    static_assert(CArchive::nMaxMapCount == 0x3FFFFFFE);
    CArchTiny a, b, c, d;
    CMemFile file;
    SmallArchive ar(&file, CArchive::store);
    // Index 0 stands for null, so with a limit of 4 the indices 1 to 3 are used up here and &c
    // would need index 4.
    ar << &a << &b;  // class 1, objects 2 and 3
    try {
        ar << &c;
        ADD_FAILURE() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::badIndex);
        e->Delete();
    }
    // Without Abort the destructor would still flush the half-finished store to the file.
    ar.Abort();
}

TEST_F(ArchiveRobustness, FixedMemoryBlockThatCannotGrow) {
    BYTE block[6];
    CMemFile file(block, sizeof block);  // no growth: the file is the block
    // The attached block counts as 6 bytes of content, so the length is set to 0 to start with an
    // empty file that still has its 6 bytes of room.
    file.SetLength(0);
    CArchive ar(&file, CArchive::store, 512);
    ar << static_cast<DWORD>(1);
    try {
        // Two DWORDs need 8 bytes and the block has 6. The error may come from the insertion or
        // from the flush, so both are inside the try.
        ar << static_cast<DWORD>(2);
        ar.Flush();
        ADD_FAILURE() << "no exception";
    } catch (CMemoryException* e) {
        e->Delete();
    }
    // Drops the pending bytes, so that the destructor does not try again to write into the full
    // block.
    ar.Abort();
}

class ArchiveLifeCycle : public ::testing::Test {
protected:
    kavlo::test::TempRoot root;
};

TEST_F(ArchiveLifeCycle, FlushLeavesTheFileRightBehindTheLastByte) {
    const char* path = "C:\\WINDOWS\\TEMP\\arch.bin";
    {
        CFile file(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive);
        CArchive ar(&file, CArchive::store, 512);
        Bytes raw(1000, 7);
        // 1000 bytes exceed the 512-byte buffer, so the position checked below covers data that
        // went through in more than one piece.
        ar.Write(raw.data(), 1000);
        ar << static_cast<BYTE>(1);
        ar.Flush();
        EXPECT_EQ(ar.GetFile()->GetPosition(), 1001u);
        ar << static_cast<DWORD>(2);
        ar.Close();
        // Closing the archive leaves the CFile open, so its length can still be asked: 1000 + 1 +
        // 4.
        EXPECT_EQ(file.GetLength(), 1005u);
    }
    CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
    CArchive ar(&file, CArchive::load, 512);
    BYTE b;
    ar >> b;
    // A loading archive reads ahead. Flush gives up the unread bytes and moves the file back to 1;
    // without it, the reads after the Seek would still come from the old buffer.
    ar.Flush();
    EXPECT_EQ(file.GetPosition(), 1u);
    ar.GetFile()->Seek(1000, CFile::begin);
    ar >> b;
    EXPECT_EQ(b, 1);
    DWORD d;
    ar >> d;
    EXPECT_EQ(d, 2u);

    // The same over a memory file, whose block the archive writes directly.
    CMemFile mem;
    CArchive mar(&mem, CArchive::store, 512);
    mar << static_cast<WORD>(1) << CString('q', 700);
    mar.Flush();
    // The WORD takes 2 bytes. A length of 700 takes 3, the byte 0xFF and a word, followed by the
    // characters.
    EXPECT_EQ(mem.GetPosition(), 2u + 3u + 700u);
    EXPECT_EQ(mem.GetLength(), 705u);
    mar.Close();
}

TEST_F(ArchiveLifeCycle, DeleteFlushesUnlessToldNotToAndAbortDropsTheBuffer) {
    CMemFile flushed, kept, aborted;
    {
        CArchive ar(&flushed, CArchive::store);
        ar << 1;
    }
    {
        // With this flag the destructor discards what is buffered, so the four bytes of the int
        // never reach the file.
        CArchive ar(&kept, CArchive::store | CArchive::bNoFlushOnDelete);
        ar << 1;
    }
    {
        CArchive ar(&aborted, CArchive::store);
        ar << 1;
        ar.Abort();
        // Abort also detaches the file, which leaves the destructor nothing to write to.
        EXPECT_EQ(ar.GetFile(), nullptr);
    }
    EXPECT_EQ(flushed.GetLength(), 4u);
    EXPECT_EQ(kept.GetLength(), 0u);
    EXPECT_EQ(aborted.GetLength(), 0u);
}

TEST_F(ArchiveLifeCycle, AnArchiveWhoseMemoryFileWasEmptiedCommitsNothing) {
    // A failed save empties the memory file and writes again; the first archive then goes away.
    struct ResettableMemFile : CMemFile {
        using CMemFile::CMemFile;
        void Reset() {
            // Close clears the growth step, and without it the file could not grow for the second
            // archive, so the value is saved and put back.
            UINT grow = m_nGrowBytes;
            Close();
            m_nGrowBytes = grow;
        }
    };
    ResettableMemFile file(64);
    {
        CArchive first(&file, CArchive::store, 512);
        first << CString('a', 100);
        file.Reset();  // the block the archive writes into is gone
        {
            CArchive second(&file, CArchive::store, 512);
            second << static_cast<DWORD>(7);
        }
        // The second archive has been destroyed and has flushed its DWORD, while first still holds
        // the 101 bytes of its string.
        EXPECT_EQ(file.GetLength(), 4u);
    }
    // Destroying first must change neither length nor position, or the four good bytes would be
    // followed or replaced by stale ones.
    EXPECT_EQ(file.GetLength(), 4u);
    EXPECT_EQ(file.GetPosition(), 4u);
}

TEST_F(ArchiveLifeCycle, LoadingFromADiskFileAndTheFileName) {
    const char* path = "C:\\WINDOWS\\TEMP\\sample.arc";
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store, 4096);
        // No Close is needed: the archive is declared after the file, so it is destroyed first and
        // flushes while the file is still open.
        StoreSample(ar);
    }
    CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
    // Stored with a 4096-byte buffer and loaded with 512, since the buffer size is not part of the
    // format.
    CArchive ar(&file, CArchive::load, 512);
    EXPECT_EQ(ar.m_strFileName.CompareNoCase(path), 0);
    LoadSample(ar);
    // An empty buffer and a position at the end of the file together show that LoadSample consumed
    // exactly what StoreSample wrote.
    EXPECT_TRUE(ar.IsBufferEmpty());
    DWORD position = file.GetPosition();
    EXPECT_EQ(position, file.GetLength());
    try {
        BYTE b;
        ar >> b;
        ADD_FAILURE() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        EXPECT_EQ(e->m_strFileName.CompareNoCase(path), 0);
        e->Delete();
    }
    // This fixture has no TearDown that frees loaded objects, so the test does it itself.
    CArchBase::DeleteLive();
}

}  // namespace
