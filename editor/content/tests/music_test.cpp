// Generated music in the editor: the music kit's front end (lengths in samples, lists, versions,
// library discs and the disc prompt), the generated-music asset and the two music commands.
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "../../model/tests/command_kit.h"
#include "SBrivo.h"
#include "content/EditSonicCommand.h"
#include "content/MediaFile.h"
#include "content/NewSonicCommand.h"
#include "content/SonicAsset.h"
#include "content/SonicDesktop.h"
#include "devices/CdDrive.h"
#include "kavlo/WaveFixture.h"
#include "model/AssetManager.h"
#include "plat/Dialogs.h"

namespace dialogs = plat::dialogs;

namespace {

class MusicTest : public model_kit::CommandTest {
protected:
    MusicTest() : CommandTest(true), assets(CString("C:\\PROGRAM FILES\\KAVLO 400\\Temp\\")) {
        app.m_pAssetManager = &assets;
        drive = devices::BenchCdDrive();
        dialogs::ResetDialogTesting();
        dialogs::SetUnansweredPolicy(dialogs::Unanswered::Cancel);
        Timecode::SetFramesPerSecond(25);
    }
    ~MusicTest() override {
        MediaFile::CloseShared();
        Clips().RemoveAll();
        undoer.ClearUndo();
        undoer.ClearRedo();
        desktop.reset();
        app.m_pAssetManager = NULL;
        dialogs::ResetDialogTesting();
    }

    std::string Linux(const CString& windows) {
        std::string path(static_cast<LPCTSTR>(windows));
        std::string out = "drive_" + std::string(1, char(std::tolower(path[0]))) + "/" + path.substr(3);
        for (char& c : out)
            if (c == '\\')
                c = '/';
        return root.Linux(out);
    }
    void WriteText(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(root.Linux(relative)).parent_path());
        std::ofstream(root.Linux(relative), std::ios::binary) << text;
    }
    // A data disc of the label; with a library, its description in "Sound Files".
    void Disc(const std::string& label, const std::string& library = "Extra") {
        std::filesystem::remove_all(root.Linux("drive_d"));
        std::filesystem::create_directories(root.Linux("drive_d"));
        WriteText("discs/" + label + "/disc.ini",
                  "[Disc]\nLabel=" + label + "\nTracks=1\n[Track 1]\nType=data\nLength=5000\n");
        if (library == "Extra")
            WriteText("drive_d/Sound Files/Extra.sdi",
                      "FILE\tExtra.sdi\tExtra Sounds:Another maker\n"
                      "STYLE\tSurf\ttempo=150\tkey=59\tdrums=rock\n"
                      "SONG\tSurf\tWaves\tchords=I,IV,V,IV\tseed=5\n"
                      "VERSION\tSurf\t*\tFull\tmin=1\tmax=600\tform=verse,chorus,ending\n");
        else if (!library.empty())
            WriteText("drive_d/Sound Files/" + library + ".sdi", "FILE\t" + library + ".sdi\t" + library + ":x\n");
        drive->Insert(label);
    }
    // The texts of the message boxes that ran, with their captions.
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& record : dialogs::RecordedDialogs())
            out.push_back(record.caption);
        return out;
    }
    // Answers the next box after reading its text into `shown`.
    void Answer(int button, std::function<void()> before = nullptr) {
        dialogs::ScriptedAnswer answer;
        answer.kind = dialogs::DialogKind::Dialog;
        answer.button = button;
        answer.action = [this, before](HWND box) {
            char text[1024] = {};
            ::GetWindowTextA(::GetDlgItem(box, 1934), text, sizeof text);
            if (XStatic* label = dynamic_cast<XStatic*>(CWnd::FromHandlePermanent(::GetDlgItem(box, 1934))))
                lstrcpynA(text, label->m_text, sizeof text);
            shown.push_back(text);
            if (before)
                before();
        };
        dialogs::PushAnswer(answer);
    }
    std::vector<uint8_t> Bytes(const CString& file) { return kavlo::test::ReadBytes(Linux(file)); }
    std::vector<std::string> Names(Timecode frames, const char* style, const char* song) {
        CStringArray names;
        desktop->QueryLibrary(names, frames, style, song);
        std::vector<std::string> out;
        for (int i = 0; i < names.GetSize(); i++)
            out.push_back(std::string(names[i]));
        return out;
    }

    AssetManager assets;
    std::shared_ptr<devices::CdDrive> drive;
    std::unique_ptr<SonicDesktop> desktop = std::make_unique<SonicDesktop>();
    std::vector<std::string> shown;
};

// A length reaches the kit in samples at 44100 a second, the frames' share worked out first: the
// music file holds exactly that many.
TEST_F(MusicTest, TheLengthInSamplesAtEitherFrameRate) {
    EXPECT_EQ(SonicDesktop::FramesToSamples(Timecode(250)), 441000);
    EXPECT_EQ(SonicDesktop::FramesToSamples(Timecode(7)), 7 * 1764);
    Timecode::SetFramesPerSecond(30);
    EXPECT_EQ(SonicDesktop::FramesToSamples(Timecode(300)), 441000);
    EXPECT_EQ(SonicDesktop::FramesToSamples(Timecode(7)), 7 * 1470);
    for (int fps : {25, 30}) {
        Timecode::SetFramesPerSecond(fps);
        const CString file = desktop->GenerateFile("Pop", "Holiday", "Short", Timecode(fps * 4 + 3), "HardDisk", "");
        ASSERT_FALSE(file.IsEmpty()) << Traces();
        EXPECT_EQ(Bytes(file).size(), 44u + size_t((fps * 4 + 3) * (44100 / fps)) * 4) << fps;
        // In the asset working folder, with the extension of string 50477.
        EXPECT_EQ(file.Find("C:\\PROGRAM FILES\\KAVLO 400\\Temp\\"), 0);
        EXPECT_EQ(file.Right(4), ".wav");
    }
    EXPECT_TRUE(Boxes().empty());
}

// Lists by the length; a wanted version the song does not offer for it gives way to the first
// one offered; the same request gives the same bytes.
TEST_F(MusicTest, ListsVersionFallbackAndTheSameMusicAgain) {
    EXPECT_EQ(Names(Timecode(250), "", ""), (std::vector<std::string>{"Pop", "Rock", "Jazz", "Ballad", "Latin"}));
    EXPECT_EQ(Names(Timecode(250), "Latin", ""), (std::vector<std::string>{"Fiesta", "Beach Party"}));
    EXPECT_EQ(Names(Timecode(250), "Pop", "Holiday"), (std::vector<std::string>{"Medium", "Short", "Background"}));
    EXPECT_EQ(Names(Timecode(25 * 30), "Pop", "Holiday"),
              (std::vector<std::string>{"Full", "Medium", "Background", "Party Mix"}));

    const CString wanted = desktop->GenerateFile("Pop", "Holiday", "Party Mix", Timecode(250), "HardDisk", "");
    const CString first = desktop->GenerateFile("Pop", "Holiday", "Medium", Timecode(250), "HardDisk", "");
    const CString again = desktop->GenerateFile("Pop", "Holiday", "Medium", Timecode(250), "HardDisk", "");
    ASSERT_FALSE(wanted.IsEmpty());
    EXPECT_NE(first, again);
    EXPECT_EQ(Bytes(wanted), Bytes(first));
    EXPECT_EQ(Bytes(first), Bytes(again));
    EXPECT_NE(Bytes(desktop->GenerateFile("Pop", "Holiday", "Short", Timecode(250), "HardDisk", "")), Bytes(first));
    // Nothing for what the library does not hold.
    EXPECT_TRUE(desktop->GenerateFile("Polka", "Holiday", "Short", Timecode(250), "HardDisk", "").IsEmpty());
}

// The kit counts its names in 16 bits: a reply of more than 32767 names gives none.
TEST_F(MusicTest, AReplyCountBelowZeroGivesNoNames) {
    std::string text = "FILE\tBig.sdi\tBig:x\nSTYLE\tMany\nSTYLE\tMore\n";
    for (int i = 0; i < 40000; i++)
        text += "SONG\tMany\tSong " + std::to_string(i) + "\n";
    for (int i = 0; i < 300; i++)
        text += "SONG\tMore\tTune " + std::to_string(i) + "\n";
    WriteText("drive_c/PROGRAM FILES/KAVLO 400/SmartSound/Big.sdi", text);
    EXPECT_TRUE(Names(Timecode(250), "Many", "").empty());
    EXPECT_EQ(Names(Timecode(250), "More", "").size(), 300u);
}

TEST_F(MusicTest, TheLibraryNameOfASdiFile) {
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"SDI\t1\nFILE\tx.sdi\tCountry Roads:Maker\nFILE\tx\tOther:y\n", "Country Roads"},
        {"PROFILE\ta\tInside a word:x\n", "Inside a word"},
        {"FILE\tx.sdi\tno colon here\nFILE\tx\tLater:y\n", ""},
        {"FILE only one\ttab\n", ""},
        {"no such line\n", ""},
        {"FILE\t\t:\n", ""},
        {"\x01\x02\xff\nFILE\tx\tBinary:\xfe\n", "Binary"},
    };
    for (const Case& c : cases) {
        WriteText("drive_c/entry.sdi", c.text);
        EXPECT_EQ(std::string(GetSdiFileEntry("C:\\entry.sdi")), c.name) << c.text;
    }
    EXPECT_EQ(GetSdiFileEntry("C:\\missing.sdi"), "");
}

// A library on a CD: while its disc is out the user is asked for it by its label, until it is in
// or the user cancels; the program's own library is found on any disc that holds it; music of
// the hard disk never asks.
TEST_F(MusicTest, TheDiscPromptForALibraryOnACd) {
    Disc("SURFCD");
    Answer(IDYES);
    ASSERT_TRUE(desktop->AddLibraries());
    shown.clear();
    dialogs::ClearRecordedDialogs();
    const CString location = "SURFCD", name = "Extra Sounds";
    CString foundLocation, foundName;
    EXPECT_TRUE(desktop->GetLibraryLocation(foundLocation, foundName));
    EXPECT_EQ(foundLocation, location);
    EXPECT_EQ(foundName, name);
    // In the drive: no question.
    EXPECT_FALSE(desktop->GenerateFile("Surf", "Waves", "Full", Timecode(75), location, name).IsEmpty());
    EXPECT_TRUE(Boxes().empty());

    drive->Eject();
    Answer(IDCANCEL);
    EXPECT_TRUE(desktop->GenerateFile("Surf", "Waves", "Full", Timecode(75), location, name).IsEmpty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Please insert the music CD 'SURFCD'");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Insert Music CD"}));

    // The user puts the disc in and presses OK.
    Answer(IDOK, [&] { drive->Insert("SURFCD"); });
    const CString file = desktop->GenerateFile("Surf", "Waves", "Full", Timecode(75), location, name);
    EXPECT_FALSE(file.IsEmpty());
    EXPECT_EQ(Bytes(file).size(), 44u + 75u * 1764 * 4);
    // Another disc is asked about again; OK without the disc asks once more.
    Disc("OTHERCD", "");
    Answer(IDOK);
    Answer(IDCANCEL);
    EXPECT_TRUE(desktop->GenerateFile("Surf", "Waves", "Full", Timecode(75), location, name).IsEmpty());
    EXPECT_EQ(Boxes().size(), 4u);

    dialogs::ClearRecordedDialogs();
    drive->Eject();
    EXPECT_FALSE(desktop->GenerateFile("Pop", "Holiday", "Short", Timecode(75), "HardDisk", "").IsEmpty());
    // The own library's name is found on any disc that holds it, whatever its label.
    Disc("ANYLABEL", "Kavlo 400 Songs");
    EXPECT_FALSE(desktop->GenerateFile("Pop", "Holiday", "Short", Timecode(75), "OLDCD", "Kavlo 400").IsEmpty());
    EXPECT_TRUE(Boxes().empty());
    // Without it the library is asked for by its name; a long name is cut before it is shown.
    drive->Eject();
    Answer(IDCANCEL);
    const CString longName(std::string(300, 'n').c_str());
    EXPECT_TRUE(desktop->GenerateFile("Pop", "Holiday", "Short", Timecode(75), "OLDCD", longName).IsEmpty());
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[4], "Please insert the music CD '" + std::string(64, 'n') + "'");
}

// A kit that cannot start is started again once a library disc registers a library; the disc's
// libraries are registered once (the program's own without asking), and the disc's going away is
// noticed.
TEST_F(MusicTest, AddedLibrariesClearAFailedStart) {
    ::CreateDirectoryA("C:\\NoMusic", NULL);
    settings->SetRegString(HKEY_CURRENT_USER, "Preferences", "SmartSound Folder", "C:\\NoMusic");
    drive->Eject();
    EXPECT_EQ(desktop->Initialize(), nullptr);
    EXPECT_TRUE(desktop->IsKitFailed());
    EXPECT_TRUE(Names(Timecode(250), "", "").empty());
    EXPECT_FALSE(desktop->AddLibraries());

    Disc("SURFCD");
    WriteText("drive_d/Sound Files/Kavlo 400.sdi", "FILE\tKavlo 400.sdi\tKavlo 400:x\nSTYLE\tOwn\n");
    Answer(IDYES);
    EXPECT_TRUE(desktop->AddLibraries());
    EXPECT_EQ(shown, (std::vector<std::string>{"Add this music library to the music generator? \"Extra\""}));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Music Library"}));
    EXPECT_FALSE(desktop->IsKitFailed());
    EXPECT_EQ(desktop->GetCdRoot(), "D:\\");
    EXPECT_EQ(Names(Timecode(250), "", ""), (std::vector<std::string>{"Surf", "Own"}));
    EXPECT_EQ(settings->GetSmartSoundCdVolume("SURFCD"), "Kavlo 400");

    // Taken out and put in again: nothing is asked or added twice.
    drive->Eject();
    EXPECT_TRUE(desktop->AddLibraries());
    EXPECT_EQ(desktop->GetCdRoot(), "");
    CString location, name;
    EXPECT_FALSE(desktop->GetLibraryLocation(location, name));
    EXPECT_EQ(location, "HardDisk");
    drive->Insert("SURFCD");
    EXPECT_TRUE(desktop->AddLibraries());
    EXPECT_EQ(Boxes().size(), 1u);
}

// The asset keeps the request; it makes its file on first use, a clone makes its own, and
// destroying one leaves the other's file; music that cannot be made is not asked for again
// until it is regenerated; a file deleted behind its back is made again.
TEST_F(MusicTest, TheAssetMakesItsOwnMusicWhenItHasNone) {
    RefPtr<SonicAsset> music(new SonicAsset("Rock", "Highway", "Short", "HardDisk", ""));
    music->SetDuration(Timecode(100));
    EXPECT_EQ(music->GetDisplayName(), "Highway [Short]");
    EXPECT_EQ(music->GetTypeName(), "Generated Music");
    EXPECT_TRUE(music->GetGeneratedFile().IsEmpty());
    MediaFile* media = music->GetDefaultMedia();
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->GetLength(), 100 * 1764);
    const CString file = music->GetGeneratedFile();
    EXPECT_TRUE(std::filesystem::exists(Linux(file)));

    RefPtr<SonicAsset> clone(music->Clone());
    EXPECT_TRUE(clone->GetGeneratedFile().IsEmpty());
    ASSERT_NE(clone->GetDefaultMedia(), nullptr);
    const CString cloneFile = clone->GetGeneratedFile();
    EXPECT_NE(cloneFile, file);
    EXPECT_EQ(Bytes(cloneFile), Bytes(file));
    clone = nullptr;
    EXPECT_FALSE(std::filesystem::exists(Linux(cloneFile)));
    EXPECT_TRUE(std::filesystem::exists(Linux(file)));

    // Regenerating makes a new file in place of the old one.
    ASSERT_TRUE(music->Regenerate());
    EXPECT_FALSE(std::filesystem::exists(Linux(file)));
    const CString remade = music->GetGeneratedFile();
    // Deleted behind its back (and let go after a save): made again on the next use.
    music->AfterSave();
    MediaFile::CloseShared();
    std::filesystem::remove(Linux(remade));
    ASSERT_NE(music->GetDefaultMedia(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(Linux(music->GetGeneratedFile())));

    // Music the kit could not write (the working folder gone) failed: with the folder back it is
    // not made on the next use, only when regenerated.
    RefPtr<SonicAsset> unwritten(new SonicAsset("Rock", "Highway", "Short", "HardDisk", ""));
    unwritten->SetDuration(Timecode(100));
    const std::string folder = std::filesystem::path(Linux(assets.GetFolder())).parent_path();
    std::filesystem::rename(folder, folder + ".away");
    EXPECT_EQ(unwritten->GetDefaultMedia(), nullptr);
    EXPECT_TRUE(unwritten->HasGenerationFailed());
    EXPECT_TRUE(unwritten->GetGeneratedFile().IsEmpty());
    std::filesystem::rename(folder + ".away", folder);
    EXPECT_EQ(unwritten->GetDefaultMedia(), nullptr);
    EXPECT_TRUE(unwritten->GetGeneratedFile().IsEmpty());
    EXPECT_TRUE(unwritten->Regenerate());

    // On a missing disc: asked once, then not again until regenerated.
    drive->Eject();
    RefPtr<SonicAsset> onDisc(new SonicAsset("Surf", "Waves", "Full", "SURFCD", "Extra Sounds"));
    onDisc->SetDuration(Timecode(50));
    Answer(IDCANCEL);
    EXPECT_EQ(onDisc->GetDefaultMedia(), nullptr);
    EXPECT_TRUE(onDisc->HasGenerationFailed());
    EXPECT_EQ(onDisc->GetDefaultMedia(), nullptr);
    EXPECT_EQ(Boxes().size(), 1u);
    Answer(IDCANCEL);
    EXPECT_FALSE(onDisc->Regenerate());
    EXPECT_EQ(Boxes().size(), 2u);
}

// Music is made on the front end's thread only: another thread that finds none gets no media and
// does not count it as a failure.
TEST_F(MusicTest, NoMusicIsMadeOffTheFrontEndsThread) {
    RefPtr<SonicAsset> music(new SonicAsset("Rock", "Highway", "Short", "HardDisk", ""));
    music->SetDuration(Timecode(100));
    auto elsewhere = std::async(std::launch::async, [&] {
        return std::make_pair(music->GetDefaultMedia() != nullptr,
                              desktop->GenerateFile("Rock", "Highway", "Short", Timecode(100), "HardDisk", ""));
    });
    const auto [media, file] = elsewhere.get();
    EXPECT_FALSE(media);
    EXPECT_TRUE(file.IsEmpty());
    EXPECT_FALSE(music->HasGenerationFailed());
    EXPECT_NE(music->GetDefaultMedia(), nullptr);
    // Once made, another thread plays it.
    EXPECT_TRUE(std::async(std::launch::async, [&] { return music->GetDefaultMedia() != nullptr; }).get());
}

// The request is what a movie keeps: loaded again, the music is made on first use, unless the
// movie carried the file.
TEST_F(MusicTest, AMovieKeepsTheRequestAndNotTheSound) {
    RefPtr<SonicAsset> music(new SonicAsset("Jazz", "Blue Hour", "Short", "SURFCD", "Extra Sounds"));
    music->SetDuration(Timecode(60));
    std::vector<BYTE> bytes = model_kit::Store([&](CArchive& ar) { ar << music.Get(); });
    RefPtr<SonicAsset> loaded;
    model_kit::Load(bytes, [&](CArchive& ar) {
        CObject* object = NULL;
        ar >> object;
        loaded = dynamic_cast<SonicAsset*>(object);
    });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetStyle(), "Jazz");
    EXPECT_EQ(loaded->GetSong(), "Blue Hour");
    EXPECT_EQ(loaded->GetVersion(), "Short");
    EXPECT_EQ(loaded->GetLibraryLocation(), "SURFCD");
    EXPECT_EQ(loaded->GetLibraryName(), "Extra Sounds");
    EXPECT_EQ(loaded->GetDuration(), Timecode(60));
    EXPECT_TRUE(loaded->GetGeneratedFile().IsEmpty());
}

// New music: a clip on the music track at the start, undone and redone; nothing when the music
// cannot be made. Changed music: a copy of the selected clip with the new request and length and
// the old comment; undone to the old clip.
TEST_F(MusicTest, NewAndChangedMusicWithUndoAndRedo) {
    Clips().AddTail(model_kit::SceneClip(model_kit::Tape("C:\\Video\\a.avi"), 0, 0, 200));
    Clips().FixTimes(NULL, 0, 0, 0);
    const auto before = MovieBytes();
    EXPECT_FALSE(NewSonicCommand("Polka", "x", "y", "HardDisk", "", Timecode(100), Timecode(20), 4).Execute(TRUE));
    EXPECT_EQ(MovieBytes(), before);

    NewSonicCommand("Pop", "Sunny Days", "Short", "HardDisk", "", Timecode(100), Timecode(20), 4).Execute(TRUE);
    Clip* clip = Clips().FindFirst(4, 0, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetStart(), Timecode(20));
    EXPECT_EQ(clip->GetDuration(), Timecode(100));
    SonicAsset* asset = clip->GetSonicAsset();
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetDuration(), Timecode(100));
    EXPECT_TRUE(std::filesystem::exists(Linux(asset->GetGeneratedFile())));
    EXPECT_EQ(std::string(undoer.PeekUndo()->GetCommandName()), "New Music");
    undoer.Undo();
    EXPECT_EQ(Clips().FindFirst(4, 0, 0), nullptr);
    undoer.Redo();
    clip = Clips().FindFirst(4, 0, 0);
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->GetSonicAsset(), nullptr);
    EXPECT_NE(clip->GetSonicAsset()->GetDefaultMedia(), nullptr);

    clip->SetComment("Opening tune");
    int index = -1;
    for (int i = 0; i < Clips().GetCount(); i++)
        if (Clips().GetAt(i) == clip)
            index = i;
    ASSERT_GE(index, 0);
    Select({DWORD(index)});
    EditSonicCommand("Rock", "Highway", "Full", "HardDisk", "", Timecode(150)).Execute(TRUE);
    Clip* changed = Clips().FindFirst(4, 0, 0);
    ASSERT_NE(changed, nullptr);
    ASSERT_NE(changed->GetSonicAsset(), nullptr);
    EXPECT_EQ(changed->GetSonicAsset()->GetSong(), "Highway");
    EXPECT_EQ(changed->GetDuration(), Timecode(150));
    EXPECT_EQ(changed->GetComment(), "Opening tune");
    EXPECT_EQ(std::string(undoer.PeekUndo()->GetCommandName()), "Change Music");
    undoer.Undo();
    Clip* restored = Clips().FindFirst(4, 0, 0);
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->GetSonicAsset(), nullptr);
    EXPECT_EQ(restored->GetSonicAsset()->GetSong(), "Sunny Days");
    EXPECT_EQ(restored->GetDuration(), Timecode(100));
    EXPECT_NE(restored->GetSonicAsset()->GetDefaultMedia(), nullptr);

    // The commands' records in undo steps.
    NewSonicCommand made("Pop", "Holiday", "Short", "SURFCD", "Extra", Timecode(75), Timecode(30), 4);
    std::vector<BYTE> bytes = model_kit::Store([&](CArchive& ar) { made.Serialize(ar); });
    NewSonicCommand back;
    model_kit::Load(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_style, "Pop");
    EXPECT_EQ(back.m_libraryName, "Extra");
    EXPECT_EQ(back.m_location, "SURFCD");
    EXPECT_EQ(back.m_start, Timecode(30));
    EXPECT_EQ(back.m_duration, Timecode(75));
    EXPECT_EQ(back.m_nTrack, 4);
    EditSonicCommand edit("Pop", "Holiday", "Medium", "HardDisk", "", Timecode(90));
    bytes = model_kit::Store([&](CArchive& ar) { edit.Serialize(ar); });
    EditSonicCommand editBack;
    model_kit::Load(bytes, [&](CArchive& ar) { editBack.Serialize(ar); });
    EXPECT_EQ(editBack.m_version, "Medium");
    EXPECT_EQ(editBack.m_duration, Timecode(90));
}

}  // namespace
