// The common document header: its bytes for each document class and schema, reading it back,
// legacy files, the load errors and how they reach the user, and the picture table.
#include <afxapp.h>

#include "app/DOC_MANAGER.h"
#include "app/PREFERENCE.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_EXCEPTION.h"
#include "app/TarsoSerializeSchema.h"
#include "app_kit.h"
#include "imaging/PIXARR.h"
#include "lang/ARCHIVE.h"
#include "lang/MEMFILE.h"
#include "render/CANVAS.h"

namespace {

const double kAspect = 4.0 / 3.0;

struct Kind {
    int type;
    const char* name;
    // The class's own schema, written into the header beside the class name. It is a separate
    // number from the header schema in Copy.
    uint16_t schema;
    const char* word;  // the kind's name in load errors
};
// The literal header test takes kKinds[0] together with kCopies[0], so the Title row and the full
// save row have to stay first.
const Kind kKinds[] = {{1, "KGEN_DOC", 1, "Title"}, {3, "STYLE_DOC", 1, "Style"},
                       {6, "PRESETS_DOC", 0, "Presets"}, {2, "KEDIT_DOC", 0, "Macro"}};

// How a header is written: a full save (as a file), or a memory copy that carries the picture
// offsets, the path and the modified flag.
struct Copy {
    // The schema expected in the bytes. Write is not given it, so the document has to arrive at it
    // from the way it is saved and what it holds.
    int schema;
    bool fullSave;
    // Empty for the full save, where Filled and Expected both put a single 0 in its place.
    std::vector<uint32_t> offsets;
    int32_t thumbnail;
    bool capSize;
};
const Copy kCopies[] = {{1, true, {}, 0, false},
                        {2, false, {0, 40, 80}, 12, false},
                        {3, false, {0, 40}, 12, true}};

const char* const kHeaderPath = "C:\\titles\\a.vxt";

// The header spelled out field by field.
std::vector<uint8_t> Expected(const Kind& kind, const Copy& copy) {
    Bytes b;
    b.raw("vexa", 4).u16(static_cast<uint16_t>(copy.schema));
    b.u16(kind.schema).u16(static_cast<uint16_t>(strlen(kind.name))).raw(kind.name, strlen(kind.name));
    // A text is one length byte and its characters, so "4.00" takes five bytes. The width comes
    // from the current canvas because the document writes whatever canvas is in force.
    b.text("4.00").i32(3).i32(720).i32(486).f64(kAspect).f64(CANVAS::Current().Width()).text("notes");
    const std::vector<uint32_t> offsets = copy.fullSave ? std::vector<uint32_t>{0} : copy.offsets;
    // Schema 1 has no count and stands for exactly one offset. From schema 2 the count precedes
    // the thumbnail offset: the row with {0, 40, 80} gives 3, 12, 0, 40, 80.
    if (copy.schema >= 2)
        b.i32(static_cast<int32_t>(offsets.size()));
    b.i32(copy.fullSave ? 0 : copy.thumbnail);
    for (uint32_t offset : offsets)
        b.i32(static_cast<int32_t>(offset));
    if (copy.schema == 3)
        b.i32(1);
    if (!copy.fullSave)
        b.text(kHeaderPath).u8(1);
    return b.data;
}

class Header : public DocsTest {
protected:
    TARSO_DOC* Filled(const Kind& kind, const Copy& copy) {
        TARSO_DOC* doc = NewDoc(kind.type, 0, 0);
        doc->m_raster.Init(720, 486, kAspect);
        doc->m_headerText = "notes";
        doc->m_thumbnailOffset = copy.thumbnail;
        doc->m_pictureOffsets = copy.offsets.empty() ? std::vector<uint32_t>{0} : copy.offsets;
        doc->m_strPathName = kHeaderPath;
        doc->SetModifiedFlag(TRUE);
        // This goes into the shared preference, not the document, so it stays in force after the
        // write and a test that reads back has to reset it.
        GetPreference()->m_capSize = copy.capSize;
        return doc;
    }
    // The header alone written through an archive bound to the document.
    static std::vector<uint8_t> Write(TARSO_DOC* doc, bool fullSave) {
        MEMFILE file;
        file.SetFullSave(fullSave ? 1 : 0);
        ARCHIVE ar(doc, &file, CArchive::store, 512);
        // The qualified name bypasses the virtual call, so a derived class adds no body and the
        // bytes end with the header.
        doc->TARSO_DOC::Serialize(ar);
        // Closing flushes the archive's buffer into the file. Without it the bytes collected below
        // could be incomplete.
        ar.Close();
        return FileBytes(file);
    }
    // Reads bytes into the document's header; the rest of the bytes is left for the body.
    static void Read(TARSO_DOC* doc, const std::vector<uint8_t>& bytes, bool fullSave, uint16_t* next = nullptr) {
        MEMFILE file;
        // The path and modified flag exist only in a memory copy, so the file must be marked here
        // the same way as when the bytes were written.
        file.SetFullSave(fullSave ? 1 : 0);
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        // Writing left the position at the end, and the archive loads from wherever the file
        // stands.
        file.SeekToBegin();
        ARCHIVE ar(doc, &file, CArchive::load, 512);
        doc->TARSO_DOC::Serialize(ar);
        // Asks for a schema word straight after the header on the same archive, as a body would,
        // so it has to come before Close.
        if (next)
            *next = static_cast<uint16_t>(TarsoSerializeSchema(ar, doc, 5));
        ar.Close();
    }
};

TEST_F(Header, EachClassInEachSchemaWritesTheHandBuiltBytesAndReadsThemBack) {
    for (const Kind& kind : kKinds) {
        for (const Copy& copy : kCopies) {
            SCOPED_TRACE(std::string(kind.name) + " schema " + std::to_string(copy.schema));
            TARSO_DOC* doc = Filled(kind, copy);
            const std::vector<uint8_t> bytes = Write(doc, copy.fullSave);
            EXPECT_EQ(bytes, Expected(kind, copy));

            TARSO_DOC* back = NewDoc(kind.type, 0, 0);
            // Filled may have left this at 1. With it cleared, a reader that took the preference
            // instead of the stored field would give 0 where schema 3 expects 1.
            GetPreference()->m_capSize = 0;
            Read(back, bytes, copy.fullSave);
            EXPECT_EQ(back->m_raster.Width(), 720);
            EXPECT_EQ(back->m_raster.Height(), 486);
            EXPECT_EQ(back->m_renderRaster.Height(), 486);
            EXPECT_EQ(back->m_headerText, "notes");
            EXPECT_EQ(back->m_version, "4.00");
            EXPECT_EQ(back->m_build, 3);
            // The header was written and is read under the same canvas width, so the scale between
            // the two is 1.
            EXPECT_DOUBLE_EQ(back->m_storedScale, 1.0);
            EXPECT_EQ(back->m_capSize, copy.capSize ? 1 : 0);
            if (copy.fullSave) {
                EXPECT_EQ(back->m_pictureOffsets, std::vector<uint32_t>{0});
                EXPECT_EQ(back->GetPathName(), "");
            } else {
                EXPECT_EQ(back->m_pictureOffsets, copy.offsets);
                EXPECT_EQ(back->m_thumbnailOffset, copy.thumbnail);
                EXPECT_EQ(back->GetPathName(), kHeaderPath);
                EXPECT_TRUE(back->IsModified());
            }
        }
    }
}

// One header as literal bytes, so that the spelled-out layout above is pinned too.
TEST_F(Header, ATitleFileHeaderByteForByte) {
    TARSO_DOC* doc = Filled(kKinds[0], kCopies[0]);
    CANVAS saved = CANVAS::Current();
    // Height 6.0 at 4/3 gives width 8.0, the second double in the literal. Without a fixed canvas
    // those eight bytes would depend on the current one.
    CANVAS::Current().Set(6.0, kAspect);
    const std::vector<uint8_t> bytes = Write(doc, true);
    // Current() gives access to the shared canvas itself, so the saved copy has to go back for
    // whatever runs next.
    CANVAS::Current() = saved;
    const std::vector<uint8_t> literal = {
        'v', 'e', 'x', 'a', 1, 0, 1, 0, 8, 0, 'K', 'G', 'E', 'N', '_', 'D', 'O', 'C',  //
        4, '4', '.', '0', '0', 3, 0, 0, 0, 0xD0, 2, 0, 0, 0xE6, 1, 0, 0,              //
        0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0xF5, 0x3F,                               // 4/3
        0, 0, 0, 0, 0, 0, 0x20, 0x40,                                                 // 8.0
        5, 'n', 'o', 't', 'e', 's', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, literal);
}

TEST_F(Header, LegacyBytesReadAsVersion08Build0AndEverySchemaAs1) {
    Bytes b;
    // A legacy header starts with two mark bytes and has a single word before the name length,
    // where the current one has two. Version text and build are absent, so the reader has to
    // supply "0.8" and 0.
    b.u8(0xC0).u8(0xDE).u16(1).u16(8).raw("KGEN_DOC", 8).i32(720).i32(486).f64(kAspect).f64(8.0).text("old");
    b.i32(0).i32(0).u16(0x1234);
    TARSO_DOC* doc = NewDoc(1, 0, 0);
    uint16_t next = 0;
    Read(doc, b.data, true, &next);
    EXPECT_EQ(doc->m_version, "0.8");
    EXPECT_EQ(doc->m_build, 0);
    EXPECT_EQ(doc->m_headerText, "old");
    // Neither the 5 passed in nor the 0x1234 that follows the header could produce this 1, so it
    // comes from the file being legacy.
    EXPECT_EQ(next, 1) << "a schema word of a legacy file reads 1";
    // Nothing was taken for that schema word: the body's first bytes are still there.
    MEMFILE file;
    file.SetFullSave(1);
    file.Write(b.data.data(), static_cast<UINT>(b.data.size()));
    file.SeekToBegin();
    ARCHIVE ar(doc, &file, CArchive::load, 512);
    doc->TARSO_DOC::Serialize(ar);
    TarsoSerializeSchema(ar, doc, 5);
    WORD body = 0;
    ar >> body;
    EXPECT_EQ(body, 0x1234);
    ar.Close();
}

TEST_F(Header, LoadErrorsNameTheKindAndReachTheUserAsFileAndText) {
    // Builds a full save header with chosen faults. The count is written only from schema 2 on,
    // and one thumbnail offset and one picture offset follow whatever the count claims.
    auto header = [](const char* name, uint16_t classSchema, uint16_t schema, int32_t count) {
        Bytes b;
        b.raw("vexa", 4).u16(schema).u16(classSchema).u16(static_cast<uint16_t>(strlen(name))).raw(name, strlen(name));
        b.text("4.00").i32(3).i32(720).i32(486).f64(kAspect).f64(8.0).text("");
        if (schema >= 2)
            b.i32(count);
        b.i32(0).i32(0);
        return b.data;
    };
    // Each row breaks one thing. With a count of 5000 the table would need 20000 bytes, but only 4
    // are left after the thumbnail offset. The newer header's message quotes version and build, so
    // these must be read before the schema is refused.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string text;
    } cases[] = {
        {"another magic", {'v', 'e', 'x', 'o', 1, 0}, "Not a Title document"},
        {"cut short", {'v', 'e'}, "Not a Title document"},
        {"a style document", header("STYLE_DOC", 1, 1, 1), "Not a Title document"},
        {"a class nobody knows", header("NOPE_DOC", 1, 1, 1), "Not a Title document"},
        {"another class schema", header("KGEN_DOC", 7, 1, 1), "Unexpected Title schema 7"},
        {"a newer header", header("KGEN_DOC", 1, 4, 1),
         "This title was made by a newer version of the program (4.00, build 3) and cannot be read."},
        {"a negative picture count", header("KGEN_DOC", 1, 2, -1), "Not a Title document"},
        {"a picture count the bytes do not hold", header("KGEN_DOC", 1, 2, 5000), "Not a Title document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TARSO_DOC* doc = NewDoc(1, 0, 0);
        // The built headers carry an empty text, so "kept" survives only if the reader leaves the
        // text alone until the whole header, picture count included, has passed.
        doc->m_headerText = "kept";
        doc->m_build = 3;
        Thrown thrown = Catch([&] { Read(doc, c.bytes, true); });
        ASSERT_TRUE(thrown.tarso);
        EXPECT_EQ(thrown.code, 0);
        EXPECT_EQ(thrown.text, c.text);
        EXPECT_EQ(doc->m_headerText, "kept");
        EXPECT_EQ(doc->m_build, 3);
    }
    // The report of a load error.
    TARSO_DOC* doc = NewDoc(1, 0, 0);
    // The list of boxes is shared, so it is emptied for the count and index below to mean this
    // report alone.
    Boxes().clear();
    TARSO_EXCEPTION error("Not a Title document", 0);
    EXPECT_EQ(TARSO_DOC::GetMissingObjects(doc)->m_errorShown, 0);
    // FALSE says that a load failed, not a save. The last argument comes back as the help id of
    // the box.
    doc->ReportSaveLoadException("C:\\a.vxt", &error, FALSE, 61697);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "File 'C:\\a.vxt': Not a Title document");
    EXPECT_EQ(Boxes()[0].help, 61697u);
    // The exception and the document's report both know an error was shown.
    EXPECT_TRUE(error.m_reported);
    EXPECT_EQ(TARSO_DOC::GetMissingObjects(doc)->m_errorShown, 1);
    TARSO_DOC::GetMissingObjects(doc)->Clear();
    EXPECT_EQ(TARSO_DOC::GetMissingObjects(doc)->m_errorShown, 0);
}

// Requests 1 to 3 leave the higher of the pending and requested levels: 1 then 2 gives 2, 3 then 2
// stays 3. Request 0 is the exception and clears what is pending, so 3 then 0 gives 0.
TEST_F(Header, RedrawRequestsNeverLowerAPendingPartialOrFullRedraw) {
    struct Case {
        int pending, request, after;
    } cases[] = {{0, 1, 1}, {2, 1, 2}, {3, 1, 3}, {1, 2, 2}, {3, 2, 3}, {3, 0, 0}, {1, 3, 3}, {2, 0, 0}};
    TARSO_DOC* doc = NewDoc(2, 0, 0);
    for (const Case& c : cases) {
        doc->m_redrawLevel = c.pending;
        doc->SetRedrawLevel(c.request);
        EXPECT_EQ(doc->m_redrawLevel, c.after) << c.pending << " then " << c.request;
    }
}

// A document kind with a thumbnail and two pictures, the second missing.
class PictureDoc : public TARSO_DOC {
    DECLARE_SERIAL(PictureDoc)
public:
    PictureDoc() { m_docType = 9; }
    KPTR<PIXARR> MakeThumbnail() override { return new PIXARR(TRUE, 64, 48, m_raster); }
    int GetPictureCount() override { return 3; }
    // Index 1 has no picture but keeps its slot in the table. The width tells the others apart:
    // index 0 is 100 wide, index 2 is 102.
    KPTR<PIXARR> MakePicture(int index) override {
        return index == 1 ? nullptr : new PIXARR(TRUE, 100 + index, 50, m_raster);
    }
};
IMPLEMENT_SERIAL(PictureDoc, TARSO_DOC, 1)

TEST_F(Header, PicturesFollowTheBodyAndAreReadWithoutLoadingTheDocument) {
    PictureDoc doc;
    doc.m_raster.Init(720, 486, kAspect);
    ASSERT_TRUE(doc.SaveToFile("C:\\pictures.vxt", FALSE));

    PictureDoc reader;
    ASSERT_TRUE(reader.ReadHeader("C:\\pictures.vxt"));
    ASSERT_EQ(reader.m_pictureOffsets.size(), 3u);
    EXPECT_NE(reader.m_thumbnailOffset, 0);
    EXPECT_NE(reader.m_pictureOffsets[0], 0u);
    // Offset 0 can mark a missing picture because the header occupies the start of the file, so no
    // picture begins there.
    EXPECT_EQ(reader.m_pictureOffsets[1], 0u);
    EXPECT_GT(reader.m_pictureOffsets[2], reader.m_pictureOffsets[0]);
    KPTR<PIXARR> thumbnail = reader.ReadThumbnail();
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->Width(), 64);
    KPTR<PIXARR> third = reader.ReadStoredPicture(2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->Width(), 102);
    // A missing picture, or an index beyond the table, gives none without touching the file.
    Boxes().clear();
    // The new name points to a file that does not exist, so an attempt to open it would fail. Slot
    // 1 holds offset 0 and index 3 lies past the last slot, 2.
    reader.SetFileName("C:\\gone.vxt");
    EXPECT_FALSE(reader.ReadStoredPicture(1));
    EXPECT_FALSE(reader.ReadStoredPicture(3));
    EXPECT_TRUE(Boxes().empty());
    // The same file cut before its pictures: offsets past the end are no document of ours.
    {
        // The block closes the file before ReadHeader opens it again.
        CFile file("C:\\pictures.vxt", CFile::modeReadWrite);
        // The header and body stay whole, but the thumbnail offset now equals the file length, so
        // nothing can be read there.
        file.SetLength(reader.m_thumbnailOffset);
    }
    PictureDoc cut;
    EXPECT_FALSE(cut.ReadHeader("C:\\pictures.vxt"));
}

}  // namespace
