// The working-file manager: unique names, copies on insertion, the pending list and its limit,
// and the clean-up at start and at exit.
#include "cliplist_kit.h"
#include "model/AssetManager.h"
#include "model/Movie.h"
#include "shell/FileUtil.h"

using namespace model_kit;

namespace {

// Fixture for the tests below; folder is the working folder a default-constructed manager is
// expected to use.
class AssetManagerTest : public ModelTest {
protected:
    AssetManagerTest() : folder(settings->GetMainPath() + "Temp\\") {}

    // Writes exactly size bytes, replacing an existing file, so that the pending totals can be
    // checked to the byte.
    void MakeFile(const CString& path, size_t size, char fill = 'x') {
        std::string content(size, fill);
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write(content.data(), static_cast<UINT>(content.size()));
        file.Close();
    }

    CString folder;
};

TEST_F(AssetManagerTest, UniqueNamesCountUpInTheWorkingFolder) {
    AssetManager manager;
    EXPECT_EQ(manager.GetFolder(), folder);
    // One counter serves all extensions, so .bmp takes 0000 and .TTR takes 0001. The extension
    // keeps its case, and a name without one gets none.
    EXPECT_EQ(manager.MakeUniqueName("C:\\pics\\a.bmp"), folder + "_x0000.bmp");
    EXPECT_EQ(manager.MakeUniqueName("C:\\pics\\b.TTR"), folder + "_x0001.TTR");
    EXPECT_EQ(manager.MakeUniqueName("noext"), folder + "_x0002");
}

TEST_F(AssetManagerTest, LeftoversGoAtStartAndAtExitEvenWhenReadOnly) {
    {
        AssetManager first;
        MakeFile(folder + "_x0042.tmp", 10);
        ::SetFileAttributes(folder + "_x0042.tmp", FILE_ATTRIBUTE_READONLY);
        MakeFile(folder + "keep.txt", 10);
    }
    EXPECT_TRUE(GetFileStatus(folder + "keep.txt"));
    // Created while no manager exists, so its absence right after the next constructor shows the
    // clean-up at start. Windows refuses to delete a read-only file until the attribute is
    // cleared.
    MakeFile(folder + "_x0043.tmp", 10);
    ::SetFileAttributes(folder + "_x0043.tmp", FILE_ATTRIBUTE_READONLY);
    {
        AssetManager manager;
        EXPECT_FALSE(GetFileStatus(folder + "_x0043.tmp"));
        CString made = manager.CreateFile("a.bmp", "abc", 3);
        EXPECT_TRUE(GetFileStatus(made));
        ASSERT_FALSE(made.IsEmpty());
    }
    // This is the path that made held: a new manager counts from 0000 again. The file existed
    // inside the block, so the destructor removed it.
    EXPECT_FALSE(GetFileStatus(folder + "_x0000.bmp"));
    EXPECT_TRUE(GetFileStatus(folder + "keep.txt"));
}

// Two clips share one asset, and each must come out with its own asset and file while the shared
// asset keeps its original path.
TEST_F(AssetManagerTest, InsertedGraphicsGetOwnCopies) {
    AssetManager manager;
    app.m_pAssetManager = &manager;
    ::CreateDirectory("C:\\pics", NULL);
    MakeFile("C:\\pics\\beach.bmp", 100, 'b');
    RefPtr<Asset> shared(GraphicAsset::GraphicAssetNamed("C:\\pics\\beach.bmp"));
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(MakeClip(shared, 1, 0, 50));
    list->AddTail(MakeClip(shared, 1, 50, 50));
    // Set before copying, to show that an existing comment is kept. The first clip has none of its
    // own and ends up with "beach", the base name of the original file rather than of the copy.
    list->GetAt(1)->SetComment("mine");
    list->AddTail(SceneClip(Tape("C:\\pics\\beach.bmp"), 0, 0, 50));
    manager.CopyWorkingFiles(*list);

    Clip* a = list->GetAt(0);
    Clip* b = list->GetAt(1);
    EXPECT_EQ(a->GetFileName(), folder + "_x0000.bmp");
    EXPECT_EQ(b->GetFileName(), folder + "_x0001.bmp");
    EXPECT_TRUE(a->GetAsset()->HasWorkingFile());
    EXPECT_NE(a->GetAsset(), b->GetAsset());
    EXPECT_NE(a->GetAsset(), shared.Get());
    EXPECT_EQ(shared->GetFileName(), "C:\\pics\\beach.bmp");
    EXPECT_EQ(a->GetComment(), "beach");
    EXPECT_EQ(b->GetComment(), "mine");
    // Scenes need no copy.
    EXPECT_EQ(list->GetAt(2)->GetFileName(), "C:\\pics\\beach.bmp");

    // A redo or paste of a clip that already has a working file takes it off the pending list.
    CString name = a->GetFileName();
    // The name goes on the pending list first, so that the second CopyWorkingFiles has something
    // to take off. The unchanged file name afterwards shows that no further copy was made.
    manager.DeleteWorkingFile(name);
    ASSERT_TRUE(manager.IsPending(name));
    manager.CopyWorkingFiles(*list);
    EXPECT_FALSE(manager.IsPending(name));
    EXPECT_EQ(a->GetFileName(), name);

    RefPtr<ClipList> missing(new ClipList);
    // No test here creates gone.bmp, so the copy fails. The failure is traced and the asset stays
    // without a working file.
    missing->AddTail(MakeClip(RefPtr<Asset>(GraphicAsset::GraphicAssetNamed("C:\\pics\\gone.bmp")), 1, 0, 5));
    manager.CopyWorkingFiles(*missing);
    EXPECT_TRUE(Traced("AssetManager::Could not copy 'C:\\pics\\gone.bmp'\n"));
    EXPECT_FALSE(missing->GetAt(0)->GetAsset()->HasWorkingFile());
    // Cleared before the local manager goes out of scope, so the application is not left pointing
    // at it.
    app.m_pAssetManager = NULL;
}

// Three files of 3000000 bytes make 9000000 and all stay. The fourth would make 12000000, so the
// oldest is deleted and the total is 9000000 again.
TEST_F(AssetManagerTest, PendingFilesGoOldestFirstAtTheLimit) {
    AssetManager manager;
    CString names[4];
    for (int i = 0; i < 4; i++) {
        names[i] = manager.MakeUniqueName("a.bmp");
        MakeFile(names[i], 3000000);
    }
    for (int i = 0; i < 3; i++)
        manager.DeleteWorkingFile(names[i]);
    EXPECT_EQ(manager.GetPendingTotal(), 9000000);
    EXPECT_TRUE(GetFileStatus(names[0]));
    manager.DeleteWorkingFile(names[3]);
    EXPECT_FALSE(GetFileStatus(names[0]));
    EXPECT_TRUE(GetFileStatus(names[1]));
    EXPECT_TRUE(GetFileStatus(names[3]));
    EXPECT_EQ(manager.GetPendingTotal(), 9000000);
    EXPECT_EQ(manager.GetPendingCount(), 3);

    // Reclaiming takes the entry and its size off the list: 9000000 - 3000000 = 6000000. A path
    // that is not pending changes nothing, so the count stays at 2.
    manager.Reclaim(names[2]);
    EXPECT_EQ(manager.GetPendingTotal(), 6000000);
    manager.Reclaim("C:\\nothing");
    EXPECT_EQ(manager.GetPendingCount(), 2);
}

TEST_F(AssetManagerTest, AFileAStillUsedGraphicHoldsIsNotGivenUp) {
    AssetManager manager;
    app.m_pAssetManager = &manager;
    Movie movie;
    CString name = manager.MakeUniqueName("a.bmp");
    MakeFile(name, 2000000);
    RefPtr<Asset> graphic(GraphicAsset::GraphicAssetNamed(name));
    movie.GetClipList()->AddTail(MakeClip(graphic, 1, 0, 50));
    // Refused, because a clip in the movie still uses a graphic with this file name.
    manager.DeleteWorkingFile(name);
    EXPECT_FALSE(manager.IsPending(name));

    // The last working-file asset going hands its file over; the file stays on disk.
    movie.GetClipList()->RemoveAll();
    // The clip and this reference must both be gone, or the graphic would still hold the file when
    // the owner below is released.
    graphic = NULL;
    {
        RefPtr<Asset> owner(new GraphicAsset);
        owner->SetWorkingFile(name);
    }
    EXPECT_TRUE(manager.IsPending(name));
    EXPECT_TRUE(GetFileStatus(name));

    // At shutdown the files stay with the manager, which removes them all.
    manager.Reclaim(name);
    // The entry was reclaimed just before, so a pending name after the block could only come from
    // the asset released during shutdown.
    app.SetShuttingDown(1);
    {
        RefPtr<Asset> owner(new GraphicAsset);
        owner->SetWorkingFile(name);
    }
    EXPECT_FALSE(manager.IsPending(name));
    app.SetShuttingDown(0);
    app.m_pAssetManager = NULL;
}

// The manager is given a folder that does not exist and does not create it. CreateFile then
// returns an empty string and traces the full path it tried.
TEST_F(AssetManagerTest, CreateFileReportsAFolderItCannotWrite) {
    AssetManager manager(CString("C:\\no such\\folder\\"));
    EXPECT_EQ(manager.CreateFile("a.bmp", "abc", 3), "");
    EXPECT_TRUE(Traced("AssetManager: can't create 'C:\\no such\\folder\\_x0000.bmp'"));
}

}  // namespace
