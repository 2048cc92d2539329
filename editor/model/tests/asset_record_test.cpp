// The asset record with its working-file word, embedded and carried working files, display names.
#include <cstring>

#include "cliplist_kit.h"
#include "command_kit.h"
#include "model/AssetManager.h"
#include "model/Movie.h"
#include "shell/PathUtil.h"

using namespace model_kit;

namespace {

// An asset kind with a title, as a CD track has.
class TitledAsset : public Asset {
public:
    TitledAsset(const CString& name, const CString& title) : Asset(name, 0, 0), m_title(title) {}
    // GetDisplayName is given its title through this override, so a title can be tried without a
    // real CD track.
    CString GetTitle() override { return m_title; }

private:
    CString m_title;
};

// Puts a fresh AssetManager into the app object for each test, since the assets reach their
// working files through app.m_pAssetManager. A test that swaps the manager must keep both pointers
// in step.
class AssetTest : public ModelTest {
protected:
    AssetTest() {
        manager = std::make_unique<AssetManager>();
        app.m_pAssetManager = manager.get();
    }
    // The app's pointer is cleared before the manager is destroyed, so that code run by the
    // manager's destructor cannot find a half-destroyed manager through the app.
    ~AssetTest() override {
        app.m_pAssetManager = NULL;
        manager.reset();
    }

    CString WriteFile(const CString& path, const std::string& content) {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write(content.data(), static_cast<UINT>(content.size()));
        file.Close();
        return path;
    }

    // Reads the whole file in one call. Sharing is left open, so a handle that is still held
    // elsewhere does not make the open fail here.
    std::string ReadFile(const CString& path) {
        CFile file(path, CFile::modeRead | CFile::shareDenyNone);
        std::string text(file.GetLength(), '\0');
        file.Read(text.data(), static_cast<UINT>(text.size()));
        return text;
    }

    // Builds a graphic asset whose working file really exists in the manager's folder with the
    // given content. The file must be made first, because the manager chooses its name.
    RefPtr<Asset> WorkingAsset(const std::string& content) {
        CString name = manager->CreateFile("x.bmp", content.data(), static_cast<int>(content.size()));
        RefPtr<Asset> asset(new GraphicAsset);
        asset->SetWorkingFile(name);
        return asset;
    }

    std::unique_ptr<AssetManager> manager;
};

// Reads four bytes as a little-endian word, lowest byte first. The top byte is widened to DWORD
// before its shift, because a byte of 0x80 or more moved up 24 places would not fit a signed int.
// There is no bounds check: at + 3 must lie inside the vector.
DWORD WordAt(const std::vector<BYTE>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<DWORD>(bytes[at + 3]) << 24;
}

// ReadObject takes the kind of asset from the class tag in the stream, so the bytes must come from
// WriteObject. Bytes written by a bare Serialize carry no tag and have to be read by Serialize on
// an object of the right kind.
RefPtr<Asset> LoadAsset(const std::vector<BYTE>& bytes) {
    RefPtr<Asset> asset;
    Load(bytes, [&](CArchive& ar) { asset = static_cast<Asset*>(ar.ReadObject(RUNTIME_CLASS(Asset))); });
    return asset;
}

TEST_F(AssetTest, WorkingFileNotCarriedIsMarkedAndReclaimedOnLoad) {
    RefPtr<Asset> asset = WorkingAsset("pixels");
    CString name = asset->GetFileName();
    Movie movie;
    // The movie handed to Store has no embed flag set, so only a marker is written in place of the
    // file's content.
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { asset->Serialize(ar); }, &movie);
    // Name, clip start, duration, then the word.
    size_t word = 1 + name.GetLength() + 8;
    // The 1 in the offset is the string's length byte, which is a single byte only while the name
    // is shorter than 255 characters. The 8 covers the two DWORDs that follow the name.
    EXPECT_EQ(WordAt(bytes, word), Asset::kWorkingFileNotCarried);
    // The graphic kind's resource id follows.
    EXPECT_EQ(bytes.size(), word + 4 + 4);

    // Deletion only puts the name on the pending list. Loading a record that names the file must
    // take it off again, or a file in use would be removed later.
    manager->DeleteWorkingFile(name);
    ASSERT_TRUE(manager->IsPending(name));
    RefPtr<Asset> back(new GraphicAsset);
    Load(bytes, [&](CArchive& ar) { back->Serialize(ar); });
    EXPECT_TRUE(back->HasWorkingFile());
    EXPECT_EQ(back->GetFileName(), name);
    EXPECT_FALSE(manager->IsPending(name));
}

TEST_F(AssetTest, EmbeddedWorkingFileComesBackAsANewCopy) {
    RefPtr<Asset> asset = WorkingAsset("the picture bytes");
    CString name = asset->GetFileName();
    Movie movie;
    movie.SetEmbedFlag(TRUE);
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { ar.WriteObject(asset); }, &movie);
    // The text is 17 bytes long and the graphic kind's 4-byte resource id closes the record, so
    // the content lies between 21 and 4 bytes from the end.
    std::string tail(bytes.end() - 4 - 17, bytes.end() - 4);
    EXPECT_EQ(tail, "the picture bytes");

    // Read on another machine: a fresh working folder.
    app.m_pAssetManager = NULL;
    // The old manager is destroyed before the next one is built. Assigning make_unique directly
    // would have both alive for a moment, as the new object is made before the old one is
    // released.
    manager.reset();
    manager = std::make_unique<AssetManager>();
    app.m_pAssetManager = manager.get();
    // This uses up number 0, so the carried file has to become _x0001. With a fresh counter it
    // would be _x0000, the same as the name stored on the first machine, and a reused old name
    // would go unnoticed.
    manager->MakeUniqueName("skip");  // the other machine has made names already
    RefPtr<Asset> back = LoadAsset(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->HasWorkingFile());
    EXPECT_EQ(back->GetFileName(), manager->GetFolder() + "_x0001.bmp");
    EXPECT_EQ(ReadFile(back->GetFileName()), "the picture bytes");
}

TEST_F(AssetTest, UnreadableWorkingFileIsStoredAsNone) {
    RefPtr<Asset> asset(new GraphicAsset);
    // No file of this name is ever created, so there is nothing to embed even though the movie
    // asks for it. The stored length becomes 0, which a load reads as no working file.
    asset->SetWorkingFile(manager->GetFolder() + "_x0099.bmp");
    Movie movie;
    movie.SetEmbedFlag(TRUE);
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { asset->Serialize(ar); }, &movie);
    EXPECT_TRUE(Traced("Asset::StoreWorkingFile length 0: "));
    RefPtr<Asset> back(new GraphicAsset);
    Load(bytes, [&](CArchive& ar) { back->Serialize(ar); });
    EXPECT_FALSE(back->HasWorkingFile());
}

TEST_F(AssetTest, CarriedLengthBeyondTheDataIsRefused) {
    std::vector<BYTE> bytes = Store([&](CArchive& ar) {
        // A hand-made record: name, clip start, duration, a carried length of 1000000 and the old
        // file name, followed by just 5 bytes of content. The load must end in an end-of-file
        // exception rather than accept a short file.
        ar << CString("C:\\a.bmp") << DWORD(0) << DWORD(0) << DWORD(1000000) << CString("C:\\old.bmp");
        ar.Write("short", 5);
    });
    RefPtr<Asset> asset(new GraphicAsset);
    bool refused = false;
    try {
        Load(bytes, [&](CArchive& ar) { asset->Serialize(ar); });
    } catch (CArchiveException* e) {
        // The cause is copied out first, because Delete frees the exception object.
        refused = e->m_cause == CArchiveException::endOfFile;
        e->Delete();
    }
    EXPECT_TRUE(refused);
}

TEST_F(AssetTest, CarriedFileKeepsOnlyAPlainExtension) {
    std::vector<BYTE> bytes = Store([&](CArchive& ar) {
        // Only the letters of the old extension survive: the space, the percent sign and the
        // asterisk drop out of ".b m%p*", which leaves ".bmp". The old folder and base name are
        // not used, since the manager makes a name of its own.
        ar << CString("C:\\a.bmp") << DWORD(0) << DWORD(0) << DWORD(3) << CString("C:\\old.b m%p*");
        ar.Write("abc", 3);
        ar << DWORD(0);
    });
    RefPtr<Asset> asset(new GraphicAsset);
    Load(bytes, [&](CArchive& ar) { asset->Serialize(ar); });
    EXPECT_EQ(asset->GetFileName(), manager->GetFolder() + "_x0000.bmp");
    EXPECT_EQ(ReadFile(asset->GetFileName()), "abc");
    // A separator after the dot means that there is no extension at all. A plain extension keeps
    // its letter case.
    EXPECT_EQ(Asset::CleanExtension("C:\\x.t\\/ga"), "");
    EXPECT_EQ(Asset::CleanExtension("C:\\x.TtR"), ".TtR");
}

TEST_F(AssetTest, DisplayNames) {
    // The title comes first and the file's bare name follows in brackets. The brackets are dropped
    // when both are equal, and an empty title leaves the bare name alone.
    EXPECT_EQ(TitledAsset("C:\\pics\\beach.bmp", "Sunset").GetDisplayName(), "Sunset [beach]");
    EXPECT_EQ(TitledAsset("C:\\pics\\beach.bmp", "beach").GetDisplayName(), "beach");
    EXPECT_EQ(TitledAsset("C:\\pics\\beach.bmp", "").GetDisplayName(), "beach");
    TitledAsset working("C:\\pics\\beach.bmp", "");
    // A working file's generated name would mean nothing to the user, so without a title the
    // display name and the info text are empty. An empty name then takes the working file away
    // again.
    working.SetWorkingFile("C:\\PROGRAM FILES\\KAVLO 400\\Temp\\_x0001.bmp");
    EXPECT_EQ(working.GetDisplayName(), "");
    EXPECT_EQ(working.GetInfoText(), "");
    working.SetWorkingFile("");
    EXPECT_FALSE(working.HasWorkingFile());
}

TEST_F(AssetTest, KindsAnswerTheirTypeAndTrack) {
    struct Row {
        RefPtr<Asset> asset;
        int type, track, kind;
        BOOL copy;
    };
    // Type and kind mostly agree, but SonicAsset has type 8 and shares kind 4 with WaveAsset. It
    // also shares track 4 with the MIDI and CD assets, so neither track nor kind identifies a
    // class. The base class answers -1 for its track.
    const Row rows[] = {
        {new Asset, 0, -1, 0, FALSE},
        {Transition::TransitionOfType(1, 0), 1, 0, 1, FALSE},
        {new Scene, 2, 0, 2, FALSE},
        {new GraphicAsset, 3, 1, 3, TRUE},
        {new WaveAsset, 4, 3, 4, FALSE},
        {new MidiAsset, 5, 4, 5, FALSE},
        {new CdAsset, 6, 4, 6, FALSE},
        {new SonicAsset, 8, 4, 4, FALSE},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.asset->GetType(), row.type);
        EXPECT_EQ(row.asset->GetDefaultTrack(), row.track);
        EXPECT_EQ(row.asset->GetKind(), row.kind);
        EXPECT_EQ(row.asset->NeedsWorkingFileCopy(), row.copy);
        RefPtr<Asset> clone(row.asset->Clone());
        // A kind that inherited Clone from its base would come back as the base class, which
        // comparing the runtime classes brings to light.
        EXPECT_EQ(clone->GetRuntimeClass(), row.asset->GetRuntimeClass());
    }
}

TEST_F(AssetTest, TracesOfTheBase) {
    RefPtr<Asset> asset(new Asset("C:\\my_file.avi", 0, 10));
    Dib picon;
    EXPECT_FALSE(asset->CreatePicon(picon, NULL, 0));
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { asset->Serialize(ar); });
    EXPECT_TRUE(Traced("Asset: missing CreatePicon\n"));
    EXPECT_TRUE(Traced("Asset::Serialize nwf: C:\\my_file.avi\n"));
}

TEST_F(AssetTest, InstalledSampleTitleMovesToTheProgramFolder) {
    std::vector<BYTE> bytes = Store([&](CArchive& ar) {
        // The four zero words are clip start, duration, the working-file word and the graphic
        // kind's resource id. The name alone causes the move: _g0005.vtl in the old Temp folder
        // becomes Sample1.vtl in the program folder.
        ar << CString("C:\\PROGRAM FILES\\KAVLO 400\\Temp\\_g0005.vtl") << DWORD(0) << DWORD(0) << DWORD(0) << DWORD(0);
    });
    RefPtr<Asset> asset(new GraphicAsset);
    Load(bytes, [&](CArchive& ar) { asset->Serialize(ar); });
    EXPECT_EQ(asset->GetFileName(), settings->GetProgramFolder() + "Sample1.vtl");
}

TEST_F(AssetTest, TransitionAndSceneRecords) {
    RefPtr<Transition> transition(Transition::TransitionOfType(5, 6301));
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { transition->Serialize(ar); });
    // One length byte for the empty name, 12 bytes for clip start, duration and working-file word,
    // then 8 for the transition's type and name id. That puts the two at offsets 13 and 17.
    EXPECT_EQ(bytes.size(), 1u + 12 + 8);
    EXPECT_EQ(WordAt(bytes, 13), 5u);
    EXPECT_EQ(WordAt(bytes, 17), 6301u);
    RefPtr<Transition> back(new Transition);
    Load(bytes, [&](CArchive& ar) { back->Serialize(ar); });
    EXPECT_EQ(back->GetTransitionType(), 5);
    EXPECT_EQ(back->GetNameId(), 6301);
    // The record holds only the type and the name id, so the reverse and slide types are worked
    // out from type 5 after loading.
    EXPECT_EQ(back->GetReverseType(), 7);
    EXPECT_EQ(back->GetSlideType(), 0);

    // Scenes of one tape share it in the archive.
    RefPtr<SourceTape> tape = Tape("C:\\v\\tape.avi");
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(MakeClip(SceneAsset(tape, 0, 100), 0, 0, 100));
    list->AddTail(MakeClip(SceneAsset(tape, 100, 100), 0, 100, 100));
    std::vector<BYTE> stored = Store([&](CArchive& ar) { list->Serialize(ar); });
    RefPtr<ClipList> loaded(new ClipList);
    Load(stored, [&](CArchive& ar) { loaded->Serialize(ar); });
    ASSERT_EQ(loaded->GetCount(), 2);
    // This compares pointers, not file names. The archive writes an object in full once and refers
    // back to it afterwards, so both loaded scenes must hold the same tape object.
    EXPECT_EQ(loaded->GetAt(0)->GetScene()->GetSourceTape(), loaded->GetAt(1)->GetScene()->GetSourceTape());
    EXPECT_EQ(loaded->GetAt(1)->GetFileName(), "C:\\v\\tape.avi");
}

class SkinPictureTest : public CommandTest {};

// The storyboard's cell frames point into the skin library: they go when it is freed, and a later
// set of libraries gives frames loaded from itself.
TEST_F(SkinPictureTest, CellFramesAreLoadedAgainFromLibrariesOpenedAfresh) {
    Dib* frame = Asset::PictureCellFrame(false);
    ASSERT_NE(frame, nullptr);
    // Size and middle pixel are copied now, because the frame pointer is no longer valid once the
    // libraries are freed.
    int width = frame->Width(), height = frame->Height();
    DWORD middle = frame->GetPixel(width / 2, height / 2);
    app.m_pResourceLibraries = NULL;
    libraries.reset();
    // With the libraries gone there is no frame to give.
    EXPECT_EQ(Asset::PictureCellFrame(false), nullptr);
    libraries = std::make_unique<ResourceLibraries>();
    app.m_pResourceLibraries = libraries.get();
    frame = Asset::PictureCellFrame(false);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Width(), width);
    EXPECT_EQ(frame->Height(), height);
    EXPECT_EQ(frame->GetPixel(width / 2, height / 2), middle);
}

}  // namespace
