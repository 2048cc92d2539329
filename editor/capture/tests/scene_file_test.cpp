// The source tape and its scene file: the file byte for byte, reading it back under another name,
// the versions, damaged and empty files, identical rewrites and a failed write that keeps the old
// file; the counter data loaded on demand; the scene asset's answers.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "../../model/tests/cliplist_kit.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "output/TapeSync.h"
#include "shell/ResourceLibraries.h"

using namespace model_kit;

namespace {

class SceneFileTest : public ModelTest {
protected:
    SceneFileTest() : ModelTest(true) {
        app.m_pResourceLibraries = &libraries;
        Timecode::SetFramesPerSample(2);
        ::CreateDirectoryA("C:\\Video", NULL);
    }

    // Two scenes of 300 and 200 frames, one after the other, with counter data on the tape.
    RefPtr<SourceTape> TwoScenes(const char* name) {
        RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed(name, 100));
        tape->SetHasTimecode(TRUE);
        TapeSync* sync = tape->CreateTapeSync();
        sync->SetSampleCount(2);
        sync->BeginCounterData();
        sync->AddSample(0x34, 0x12, 0);
        sync->AddSample(0x06, 0x05, 0);
        sync->EndCounterData();
        sync->SetCounterData(100, 104);
        RefPtr<ClipList> scenes(new ClipList);
        scenes->AddTail(RefPtr<Clip>(new Clip(SceneAsset(tape, 0, 300), 0, 0)));
        scenes->AddTail(RefPtr<Clip>(new Clip(SceneAsset(tape, 300, 200), 0, 0)));
        scenes->FixTimes(NULL, 0, 0, 0);
        tape->SetSceneList(scenes);
        return tape;
    }
    std::vector<BYTE> FileBytes(const char* linuxName) {
        std::ifstream in(root.Linux(linuxName), std::ios::binary);
        return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
    }

    ResourceLibraries libraries;
    ~SceneFileTest() override { app.m_pResourceLibraries = NULL; }
    void WriteBytes(const char* linuxName, const std::vector<BYTE>& bytes) {
        std::ofstream(root.Linux(linuxName), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

void Put(std::vector<BYTE>& out, std::initializer_list<int> bytes) {
    for (int b : bytes)
        out.push_back(BYTE(b));
}
void PutWord(std::vector<BYTE>& out, int v) { Put(out, {v & 0xFF, (v >> 8) & 0xFF}); }
void PutDword(std::vector<BYTE>& out, int v) { Put(out, {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF}); }
void PutText(std::vector<BYTE>& out, const char* text) {
    while (*text)
        out.push_back(BYTE(*text++));
}
// A class met for the first time: its tag, schema word and name.
void PutClass(std::vector<BYTE>& out, int schema, const char* name) {
    PutWord(out, 0xFFFF);
    PutWord(out, schema);
    PutWord(out, int(strlen(name)));
    PutText(out, name);
}
void PutString(std::vector<BYTE>& out, const char* text) {
    out.push_back(BYTE(strlen(text)));
    PutText(out, text);
}

TEST_F(SceneFileTest, TheFileByteForByte) {
    RefPtr<SourceTape> tape = TwoScenes("C:\\Video\\tape.avi");
    ASSERT_EQ(tape->WriteSceneFile(), 1);

    std::vector<BYTE> expected;
    PutDword(expected, 0x12663);
    PutWord(expected, 4);
    PutWord(expected, 1);  // the deck gave timecode
    // The tape (objects 1 and 2) with its counter data (3 and 4).
    PutClass(expected, 2, "SourceTape");
    PutString(expected, "C:\\Video\\tape.avi");
    PutDword(expected, 100);
    PutClass(expected, 3, "TapeSync");
    PutWord(expected, 2);
    PutWord(expected, 0x1234);
    PutWord(expected, 0x0506);
    PutWord(expected, 1);
    PutDword(expected, 100);
    // Two clips (class 5, object 6; class Scene 7, object 8; the scenes' own tape copy 9).
    PutWord(expected, 2);
    PutClass(expected, 1, "Clip");
    PutDword(expected, 0x10);
    PutClass(expected, 1, "Scene");
    Put(expected, {0});
    PutDword(expected, 0);
    PutDword(expected, 300);
    PutDword(expected, 0);
    PutWord(expected, 0x8001);
    PutString(expected, "C:\\Video\\tape.avi");
    PutDword(expected, 100);
    PutWord(expected, 0);
    // The second clip (object 10, its scene 11) starts at 300 and refers back to the copy.
    PutWord(expected, 0x8005);
    PutDword(expected, 0x30);
    PutWord(expected, 0x8007);
    Put(expected, {0});
    PutDword(expected, 300);
    PutDword(expected, 200);
    PutDword(expected, 0);
    PutWord(expected, 9);
    PutDword(expected, 300);
    EXPECT_EQ(FileBytes("drive_c/Video/tape.scn"), expected);

    // The scenes refer to a copy of the tape, not to the tape that holds them.
    SourceTape* copy = tape->GetSceneList()->GetAt(0)->GetScene()->GetSourceTape();
    EXPECT_NE(copy, tape.Get());
    EXPECT_EQ(copy, tape->GetSceneList()->GetAt(1)->GetScene()->GetSourceTape());
    EXPECT_EQ(copy->GetFlags(), 1);

    // Writing again changes nothing.
    ASSERT_EQ(tape->WriteSceneFile(), 1);
    EXPECT_EQ(FileBytes("drive_c/Video/tape.scn"), expected);
    tape->SetSceneList(NULL);
}

TEST_F(SceneFileTest, ReadBackUnderTheNameOfAMovedFile) {
    RefPtr<SourceTape> tape = TwoScenes("C:\\Video\\tape.avi");
    tape->GetSceneList()->GetAt(0)->SetSelected(TRUE);
    tape->GetSceneList()->GetAt(1)->SetHighlighted(TRUE);
    ASSERT_EQ(tape->WriteSceneFile(), 1);
    tape->SetSceneList(NULL);
    ASSERT_TRUE(::CopyFileA("C:\\Video\\tape.scn", "C:\\moved.scn", FALSE));

    RefPtr<SourceTape> moved(SourceTape::SourceTapeNamed("C:\\moved.avi", 0));
    ASSERT_EQ(moved->ReadSceneFile(), 1);
    ClipList* scenes = moved->GetSceneList();
    ASSERT_TRUE(scenes);
    ASSERT_EQ(scenes->GetCount(), 2);
    SourceTape* read = scenes->GetAt(0)->GetScene()->GetSourceTape();
    EXPECT_EQ(read, scenes->GetAt(1)->GetScene()->GetSourceTape());
    EXPECT_NE(read, moved.Get());
    EXPECT_EQ(read->GetName(), "C:\\moved.avi");
    EXPECT_EQ(read->GetFlags(), 1);
    EXPECT_EQ(moved->GetFlags(), 1);
    EXPECT_EQ(moved->GetStart(), 100);
    for (int i = 0; i < 2; i++)
        EXPECT_FALSE(scenes->GetAt(i)->IsSelected() || scenes->GetAt(i)->IsHighlighted()) << i;
    EXPECT_EQ(scenes->GetAt(1)->GetScene()->GetClipStart(), 300);
    // The counter data is the reading tape's own.
    TapeSync* sync = moved->GetTapeSync();
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->GetTape(), moved.Get());
    EXPECT_EQ(sync->GetSampleCount(), 2);
    EXPECT_EQ(sync->GetSample(0), 0x1234);
    EXPECT_EQ(sync->GetPosition(0), 100);
    moved->SetSceneList(NULL);
}

TEST_F(SceneFileTest, VersionsReadAndRefused) {
    RefPtr<SourceTape> tape = TwoScenes("C:\\t.avi");
    ASSERT_EQ(tape->WriteSceneFile(), 1);
    tape->SetSceneList(NULL);
    const std::vector<BYTE> good = FileBytes("drive_c/t.scn");
    struct Case {
        int offset;
        std::vector<BYTE> bytes;  // replacing those at the offset
        int result;
    };
    const Case cases[] = {
        {4, {3, 0}, 1},          // version 3 reads as 4
        {4, {2, 0}, 0},          // too old
        {4, {5, 0}, 0},          // too new
        {0, {0x64, 0x26}, 0},    // wrong magic
        {8, {0, 0}, 0},          // a null tape object
        {10, {1, 0, 4, 0, 'C', 'l', 'i', 'p'}, 0},  // another class in the tape's place
    };
    for (const Case& c : cases) {
        std::vector<BYTE> bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.offset);
        WriteBytes("drive_c/r.scn", bytes);
        RefPtr<SourceTape> reader(SourceTape::SourceTapeNamed("C:\\r.avi", 7));
        reader->SetFlags(0x40);
        EXPECT_EQ(reader->ReadSceneFile(), c.result) << c.offset;
        ASSERT_TRUE(reader->GetSceneList());
        EXPECT_EQ(reader->GetSceneList()->GetCount(), c.result ? 2 : 0) << c.offset;
        if (!c.result) {
            EXPECT_TRUE(Traced("SourceTape::ReadSceneFile C:\\r.scn failed")) << c.offset;
            // A failed read leaves the flags as they were and no counter data.
            EXPECT_EQ(reader->GetFlags(), 0x40) << c.offset;
            EXPECT_EQ(reader->GetStart(), 7) << c.offset;
        }
        reader->SetSceneList(NULL);
    }
    // Cut short anywhere: a failed read, never a crash.
    for (size_t size = 1; size < good.size(); size += 3) {
        WriteBytes("drive_c/r.scn", std::vector<BYTE>(good.begin(), good.begin() + long(size)));
        RefPtr<SourceTape> reader(SourceTape::SourceTapeNamed("C:\\r.avi", 0));
        EXPECT_EQ(reader->ReadSceneFile(), 0) << size;
        EXPECT_FALSE(reader->GetTapeSync() && reader->GetTapeSync()->GetSampleCount()) << size;
        reader->SetSceneList(NULL);
    }
}

TEST_F(SceneFileTest, AnEmptyOrMissingFileChangesNothing) {
    RefPtr<SourceTape> tape = TwoScenes("C:\\e.avi");
    ClipList* scenes = tape->GetSceneList();
    TapeSync* sync = tape->GetTapeSync();
    EXPECT_EQ(tape->ReadSceneFile(), 0);
    WriteBytes("drive_c/e.scn", {});
    EXPECT_EQ(tape->ReadSceneFile(), 0);
    EXPECT_EQ(tape->GetSceneList(), scenes);
    EXPECT_EQ(tape->GetTapeSync(), sync);
    EXPECT_FALSE(Traced("ReadSceneFile"));
    tape->SetSceneList(NULL);
}

TEST_F(SceneFileTest, AFailedWriteKeepsTheOldFile) {
    RefPtr<SourceTape> tape = TwoScenes("C:\\w.avi");
    ASSERT_EQ(tape->WriteSceneFile(), 1);
    const std::vector<BYTE> old = FileBytes("drive_c/w.scn");
    tape->GetSceneList()->RemoveTail();
    // The file the write goes through cannot be made: the scene file stays as it was.
    ASSERT_EQ(::mkdir(root.Linux("drive_c/w.scn~").c_str(), 0755), 0);
    EXPECT_EQ(tape->WriteSceneFile(), 0);
    EXPECT_TRUE(Traced("SourceTape::WriteSceneFile C:\\w.scn failed"));
    EXPECT_EQ(FileBytes("drive_c/w.scn"), old);
    tape->SetSceneList(NULL);
}

TEST_F(SceneFileTest, NamesCounterDataAndPositions) {
    EXPECT_EQ(SourceTape::GetSceneFileName("C:\\Video\\holiday.avi"), "C:\\Video\\holiday.scn");
    EXPECT_EQ(SourceTape::GetSceneFileName("C:\\Video\\holiday"), "C:\\Video\\holiday.scn");
    RefPtr<SourceTape> a(SourceTape::SourceTapeNamed("C:\\Video\\Holiday.AVI", 0));
    RefPtr<SourceTape> b(SourceTape::SourceTapeNamed("c:\\video\\holiday.avi", 0));
    EXPECT_TRUE(a->IsSameTape(b));
    EXPECT_FALSE(a->IsSameTape(NULL));
    EXPECT_EQ(a->GetDisplayName(), "Holiday");
    // Without counter data a position is its own tape position.
    EXPECT_EQ(a->PositionToTapeData(1234), 1234);
    EXPECT_EQ(a->GetTapeSync(), nullptr);

    // Counter data comes from the scene file when asked for, and the scenes read go.
    RefPtr<SourceTape> written = TwoScenes("C:\\c.avi");
    ASSERT_EQ(written->WriteSceneFile(), 1);
    written->SetSceneList(NULL);
    RefPtr<SourceTape> later(SourceTape::SourceTapeNamed("C:\\c.avi", 0));
    TapeSync* sync = later->GetTapeSync();
    ASSERT_TRUE(sync);
    EXPECT_EQ(later->GetSceneList(), nullptr);
    EXPECT_EQ(later->GetStart(), 100);
    // Positions map through the counter data: sample 1 of the table's first group.
    EXPECT_EQ(later->PositionToTapeData(102), 102);
    later->DeleteTapeSync();
    EXPECT_EQ(later->PositionToTapeData(102), 102);
}

TEST_F(SceneFileTest, SceneAnswers) {
    // Without a tape: no file, no media, no picture; no sound but a waveform answer.
    RefPtr<Scene> lone(new Scene);
    EXPECT_EQ(lone->GetFileName(), "");
    EXPECT_EQ(lone->GetMedia(), nullptr);
    Dib picon(8, 6, 24);
    EXPECT_FALSE(lone->CreatePicon(picon, NULL, 0));
    EXPECT_FALSE(lone->HasAudio());
    EXPECT_TRUE(lone->HasWaveformData());
    // An MPEG capture has sound and no waveform, without any file being opened.
    RefPtr<Scene> mpeg(Scene::SceneOfTape(SourceTape::SourceTapeNamed("C:\\none.mpg", 0), 0, 10));
    EXPECT_TRUE(mpeg->HasAudio());
    EXPECT_FALSE(mpeg->HasWaveformData());
    // Renaming one scene renames the tape they share.
    RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\a.avi", 0));
    RefPtr<Scene> one(Scene::SceneOfTape(tape, 0, 10)), two(Scene::SceneOfTape(tape, 10, 10));
    one->SetFileName("C:\\b.avi");
    EXPECT_EQ(two->GetFileName(), "C:\\b.avi");
    // The information text: tape position and length.
    RefPtr<Clip> clip(new Clip(RefPtr<Asset>(two), 0, 0));
    EXPECT_NE(clip->GetInfoText().Find(Timecode(10).FormatCompact()), -1);
}

}  // namespace
