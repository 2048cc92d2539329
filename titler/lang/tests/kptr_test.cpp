// Typed pointers through archives: back references, per-document sharing, class checks both
// ways, null; and the archive queries and memory files they rely on.
#include <gtest/gtest.h>

#include "app/TARSO_DOC.h"
#include "lang/ARCHIVE.h"
#include "lang/KPTR.h"
#include "lang/MEMFILE.h"
#include "lang/UINT_ARRAY.h"
#include "lang_kit.h"
#include "test_classes.h"

namespace {

// Two typed pointers, stored one after the other.
struct Pair {
    KPTR<TEST_POINT> first;
    KPTR<TEST_POINT> second;
    // The same code stores and loads, depending on the archive's direction, so the order of the
    // two calls is the file format.
    void Serialize(CArchive& ar) {
        first.Serialize(ar);
        second.Serialize(ar);
    }
};

// Close flushes the archive's buffer; the callers look at the file's length and contents right
// afterwards. The document may be null.
void KptrStore(Pair& pair, CFile& file, TARSO_DOC* doc) {
    ARCHIVE ar(doc, &file, CArchive::store);
    pair.Serialize(ar);
    ar.Close();
}

void KptrLoad(Pair& pair, CFile& file, TARSO_DOC* doc) {
    // Storing leaves the file position at the end, so loading has to rewind first.
    file.SeekToBegin();
    ARCHIVE ar(doc, &file, CArchive::load);
    pair.Serialize(ar);
    ar.Close();
}

}  // namespace

TEST(KTypedPointers, TheSameObjectIsStoredOnceAndComesBackShared) {
    MEMFILE file;
    TARSO_DOC doc;
    {
        Pair out;
        out.first = new TEST_POINT(3, 4);
        // The second slot takes another reference to the same object, not a copy, so the archive
        // meets one address twice.
        out.second = out.first;
        // The expected length adds up to 26 bytes: 2 each for tag, schema and name length, 10 for
        // the letters of TEST_POINT, 8 for the two coordinates and 2 for the back reference.
        KptrStore(out, file, &doc);
        // The document keeps what it stored until its contents go.
        EXPECT_EQ(doc.m_keptObjects.GetCount(), 1);
    }
    // New class (tag, schema, name), the body, then a back reference of two bytes.
    EXPECT_EQ(file.GetLength(), 2u + 2 + 2 + 10 + 8 + 2);
    Pair in;
    // A fresh document, so the sharing seen below can come only from the file and not from what
    // the storing document remembers.
    TARSO_DOC loadDoc;
    KptrLoad(in, file, &loadDoc);
    ASSERT_TRUE(in.first);
    EXPECT_EQ(in.first.Get(), in.second.Get());
    EXPECT_EQ(in.first->x, 3);
    EXPECT_EQ(in.first->y, 4);
    // Held by both pointers and by the document, and no longer floating.
    EXPECT_EQ(in.first->GetCount(), 3);
    EXPECT_FALSE(in.first->IsOnReferenceList());
}

TEST(KTypedPointers, EqualShareableObjectsAreWrittenOncePerDocument) {
    for (int sharing : {1, 0}) {
        SCOPED_TRACE(sharing);
        MEMFILE file;
        // The switch belongs to the file and has to be set before the archive stores anything.
        file.Reset(sharing);
        TARSO_DOC doc;
        Pair out;
        out.first = new TEST_POINT(7, 7);
        // Equal in value but a separate object, so a back reference by address alone could not
        // merge the two.
        out.second = new TEST_POINT(7, 7);
        KptrStore(out, file, &doc);
        Pair in;
        // No document is needed for loading: the decision to share was made while storing and is
        // already in the bytes.
        KptrLoad(in, file, nullptr);
        ASSERT_TRUE(in.first && in.second);
        EXPECT_EQ(in.first.Get() == in.second.Get(), sharing == 1);
        EXPECT_EQ(in.second->x, 7);
        // Storing changed neither slot.
        EXPECT_NE(out.first.Get(), out.second.Get());
        // With sharing on, the document remembers the first point and finds it again for the
        // second, hence one entry for two slots. With sharing off it remembers none.
        EXPECT_EQ(doc.m_sharedObjects.GetCount(), sharing ? 1 : 0);
    }
}

TEST(KTypedPointers, StoringAPointerToTheWrongClass) {
    MEMFILE file;
    // A plain base pointer, because a KPTR of TEST_POINT would not accept the wrong class in the
    // first place. It counts nothing by itself, so SetPtr and UnsetPtr have to be paired by hand.
    KOBJ* slot = nullptr;
    KOBJ::SetPtr(&slot, static_cast<KOBJ*>(new TEST_OTHER));
    ClearTraces();
    Thrown t = Catch([&] {
        CArchive ar(&file, CArchive::store);
        typed_ptr_serialize(&slot, ar, RUNTIME_CLASS(TEST_POINT));
        ar.Close();
    });
    EXPECT_TRUE(t.tarso);
    EXPECT_EQ(t.code, 0);
    EXPECT_EQ(t.text, "TEST_POINT pointer is pointing to a TEST_OTHER");
    ASSERT_FALSE(Traces().empty());
    EXPECT_EQ(Traces()[0], " REALLY A TEST_OTHER");
    // The class is checked before anything is written, so a refused store leaves no partial object
    // in the file.
    EXPECT_EQ(file.GetLength(), 0u);
    KOBJ::UnsetPtr(&slot);
}

TEST(KTypedPointers, LoadingChecksTheClass) {
    MEMFILE file;
    {
        KPTR<KOBJ> other(new TEST_OTHER);
        KPTR<KOBJ> node(new TEST_NODE(9));
        CArchive ar(&file, CArchive::store);
        other.Serialize(ar);
        node.Serialize(ar);
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    // Filled beforehand, to show that a failed load leaves the slot's old object in place.
    KPTR<TEST_POINT> wrong(new TEST_POINT(1, 1));
    TEST_POINT* before = wrong;
    ClearTraces();
    // A wrong class in a file raises an archive exception, whereas a wrong class in memory raised
    // the program's own error in the test above.
    Thrown t = Catch([&] { wrong.Serialize(ar); });
    EXPECT_TRUE(t.archive);
    EXPECT_EQ(t.cause, CArchiveException::badClass);
    EXPECT_EQ(wrong.Get(), before);
    ASSERT_FALSE(Traces().empty());
    EXPECT_EQ(Traces()[0], "Got TEST_OTHER; expected TEST_POINT\n");
    // A class derived from the expected one is fine.
    KPTR<KNODE> node;
    // The rejected object was read completely before it was refused, so the archive now stands at
    // the next one and can go on.
    node.Serialize(ar);
    ASSERT_TRUE(node);
    // The object keeps its stored class even though the slot is typed for the base class, which
    // makes the cast valid.
    EXPECT_EQ(static_cast<TEST_NODE*>(node.Get())->value, 9);
}

TEST(KTypedPointers, NullGoesAndComesAsNull) {
    MEMFILE file;
    Pair out;
    out.second = new TEST_POINT(1, 2);
    out.second = kptr_placeholder<TEST_POINT>();  // the placeholder is no object either
    KptrStore(out, file, nullptr);
    // Each null takes a two-byte tag, and there are two slots.
    EXPECT_EQ(file.GetLength(), 4u);
    // Taken after the placeholder has already released the point above, so the difference counts
    // only the object that loading replaces.
    int before = TEST_POINT::destroyed;
    Pair in;
    in.first = new TEST_POINT(5, 5);
    KptrLoad(in, file, nullptr);
    // Loading null into the slot released what it held.
    EXPECT_EQ(in.first.Get(), nullptr);
    EXPECT_EQ(TEST_POINT::destroyed.load(), before + 1);
}

TEST(KArchives, QueriesByKindOfFile) {
    CMemFile plain;
    CArchive onPlain(&plain, CArchive::store);
    // A plain memory file counts as one, but it has none of the options: they read 0, and setting
    // one has no effect.
    EXPECT_TRUE(ARCHIVE::IsMemFile(onPlain));
    EXPECT_EQ(ARCHIVE::IsFullSave(onPlain), 0);
    EXPECT_EQ(ARCHIVE::SharesObjects(onPlain), 0);
    EXPECT_EQ(ARCHIVE::MemFileOptionB(onPlain), 0);
    EXPECT_EQ(ARCHIVE::SetMemFileOptionB(onPlain, 5), 0);
    onPlain.Close();

    MEMFILE mem;
    mem.SetFullSave(1);
    // Reset comes after SetFullSave on purpose: the full save mark is still there when it is
    // queried below.
    mem.Reset(1);
    CArchive onMem(&mem, CArchive::store);
    EXPECT_EQ(ARCHIVE::IsFullSave(onMem), 1);
    EXPECT_EQ(ARCHIVE::SharesObjects(onMem), 1);
    // The setter answers the previous value, here 0, and the next query sees the 5.
    EXPECT_EQ(ARCHIVE::SetMemFileOptionB(onMem, 5), 0);
    EXPECT_EQ(ARCHIVE::MemFileOptionB(onMem), 5);
    onMem.Close();

    CFile disk;
    ASSERT_TRUE(disk.Open("C:\\archive_query.bin", CFile::modeCreate | CFile::modeReadWrite));
    TARSO_DOC doc;
    ARCHIVE onDisk(&doc, &disk, CArchive::store);
    EXPECT_FALSE(ARCHIVE::IsMemFile(onDisk));
    // A disk file has no such switches and answers 1 to each of these queries.
    EXPECT_EQ(ARCHIVE::IsFullSave(onDisk), 1);
    EXPECT_EQ(ARCHIVE::SharesObjects(onDisk), 1);
    EXPECT_EQ(ARCHIVE::MemFileOptionB(onDisk), 1);
    EXPECT_EQ(ARCHIVE::SetMemFileOptionB(onDisk, 0), 1);
    EXPECT_EQ(ARCHIVE::GetTarsoDoc(onDisk), &doc);
    EXPECT_EQ(ARCHIVE::GetKgenDoc(onDisk), nullptr);
    CFileStatus status;
    EXPECT_TRUE(ARCHIVE::GetFileStatus(onDisk, status));
    // The archive goes first, because closing it may still write to the file.
    onDisk.Close();
    disk.Close();
}

TEST(KArchives, IsStoredOnlyWhileStoring) {
    MEMFILE file;
    KPTR<TEST_POINT> p(new TEST_POINT);
    {
        CArchive ar(&file, CArchive::store);
        EXPECT_FALSE(ARCHIVE::IsStored(ar, p));
        ar.WriteObject(p);
        // The answer comes from the archive's record of written objects, so it changes with
        // WriteObject and not with Close.
        EXPECT_TRUE(ARCHIVE::IsStored(ar, p));
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    KPTR<TEST_POINT> loaded(static_cast<TEST_POINT*>(ar.ReadObject(RUNTIME_CLASS(TEST_POINT))));
    // A loading archive keeps no such record, so even the object it has just read is not reported
    // as stored.
    EXPECT_FALSE(ARCHIVE::IsStored(ar, loaded));
}

TEST(KArchives, CloseNeverPassesALostBufferForSuccess) {
    MEMFILE file;
    ARCHIVE ar(nullptr, &file, CArchive::store);
    // The number is still in the archive's buffer; it would reach the file only with the flush.
    ar << 1234;
    // The block behind the archive's buffer is taken away before the flush.
    file.Reset(0);
    ClearTraces();
    Thrown t = Catch([&] { ar.Close(); });
    EXPECT_TRUE(t.archive);
    EXPECT_EQ(t.cause, CArchiveException::generic);
    ASSERT_FALSE(Traces().empty());
    EXPECT_EQ(Traces()[0], "ARCHIVE::Close avoiding assertion\n");
    // The number is lost, and the exception is the only sign of it that the caller gets.
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(KMemoryFiles, ResetAndCompact) {
    MEMFILE file;
    EXPECT_EQ(file.GetGrowBytes(), 0x8000u);
    // Compact answers the size it leaves, which is 0 for a file that never had a buffer.
    EXPECT_EQ(file.Compact(), 0u);
    std::vector<BYTE> bytes(100 * 1024, 7);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Growing leaves spare room beyond the 102400 bytes written; Compact then trims the buffer to
    // exactly the length.
    EXPECT_GT(file.GetBufferSize(), 100u * 1024);
    EXPECT_EQ(file.Compact(), 100u * 1024);
    EXPECT_EQ(file.GetBufferSize(), 100u * 1024);
    // Reset answers the new sharing setting, drops the contents and leaves the growth step at its
    // starting value.
    EXPECT_EQ(file.Reset(1), 1);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.GetGrowBytes(), 0x8000u);
    EXPECT_EQ(file.GetSharing(), 1);
    EXPECT_EQ(file.SetOptionB(3), 0);
    EXPECT_EQ(file.SetOptionB(0), 3);
}

TEST(KWordArrays, StoredFormAndTruncation) {
    MEMFILE file;
    {
        UINT_ARRAY none;
        CArchive ar(&file, CArchive::store);
        none.Serialize(ar);
        ar.Close();
    }
    // An empty array still writes its four-byte count.
    EXPECT_EQ(file.GetLength(), 4u);
    file.Reset(0);
    {
        UINT_ARRAY words;
        words.Add(1);
        words.Add(0xDEADBEEF);
        CArchive ar(&file, CArchive::store);
        words.Serialize(ar);
        ar.Close();
    }
    // Four bytes for the count and four for each of the two words.
    EXPECT_EQ(file.GetLength(), 12u);
    file.SeekToBegin();
    {
        UINT_ARRAY back;
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
        ASSERT_EQ(back.GetSize(), 2);
        EXPECT_EQ(back[1], 0xDEADBEEFu);
    }
    // A count larger than the bytes that follow.
    file.SetLength(8);
    // The count still says 2, but after it only four bytes are left, enough for one word. Loading
    // must raise instead of passing off a short array as complete.
    file.SeekToBegin();
    UINT_ARRAY cut;
    CArchive ar(&file, CArchive::load);
    Thrown t = Catch([&] { cut.Serialize(ar); });
    EXPECT_TRUE(t.archive);
    EXPECT_EQ(t.cause, CArchiveException::endOfFile);
}
