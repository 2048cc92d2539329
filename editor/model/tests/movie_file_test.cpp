// The movie document and its file: the stored form, failures that leave the movie as it was,
// New and Open as undoable steps, the path rules and the relinking of missing media.
#include <fstream>
#include <new>
#include <iterator>

#include <plat/Dialogs.h>

#include "command_kit.h"
#include "corpus_kit.h"
#include "model/InsertClipsCommand.h"
#include "model/MovieSaveCommand.h"
#include "model/MovieOpenCommand.h"
#include "model/PasteClipsCommand.h"
#include "shell/MessageBoxes.h"

using namespace model_kit;
namespace dialogs = plat::dialogs;

// An asset that cannot be written: a save fails half-way.
class UnwritableAsset : public Asset {
    DECLARE_SERIAL(UnwritableAsset)
public:
    void Serialize(CArchive& ar) override {
        // The throw comes before the base class writes its part, so nothing of this asset reaches
        // the archive. Loading passes straight through to Asset.
        if (ar.IsStoring())
            AfxThrowFileException(CFileException::diskFull, -1, "C:\\movies");
        Asset::Serialize(ar);
    }
};
// The macro registers the class by name, which lets CArchive create the object on loading.
// VERSIONABLE_SCHEMA leaves a differing schema number to Serialize instead of having CArchive
// refuse it.
IMPLEMENT_SERIAL(UnwritableAsset, Asset, VERSIONABLE_SCHEMA | 1)

// An asset whose record cannot be read back: the load raises what the test chose.
class UnreadableAsset : public Asset {
    DECLARE_SERIAL(UnreadableAsset)
public:
    enum Raise { memory, badAlloc, notSupported, other };
    // Static because the archive creates the object itself while loading: a test has no instance
    // to set up before Serialize runs.
    static Raise s_raise;
    void Serialize(CArchive& ar) override {
        // The base part is read first, so the failure strikes in the middle of a load, with the
        // asset's own data already taken from the archive. Storing returns normally, which is how
        // a test gets a file that saves well but cannot be read.
        Asset::Serialize(ar);
        if (ar.IsStoring())
            return;
        // The cases need no break, since each one throws. The last throws a plain int, which
        // neither a CException handler nor a std::exception handler catches.
        switch (s_raise) {
        case memory:
            AfxThrowMemoryException();
        case badAlloc:
            throw std::bad_alloc();
        case notSupported:
            AfxThrowNotSupportedException();
        case other:
            throw 42;
        }
    }
};
IMPLEMENT_SERIAL(UnreadableAsset, Asset, VERSIONABLE_SCHEMA | 1)
UnreadableAsset::Raise UnreadableAsset::s_raise = UnreadableAsset::memory;

namespace {

// A file that cannot be opened makes the CFile constructor throw, so an empty result means an
// empty file and not a missing one.
std::vector<BYTE> ReadFileBytes(const char* path) {
    CFile file(path, CFile::modeRead | CFile::shareDenyNone);
    std::vector<BYTE> bytes(file.GetLength());
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// modeCreate cuts an existing file to nothing first. Tests that write the same name again with
// fewer bytes therefore keep no tail of the longer content.
void WriteFileBytes(const char* path, const std::vector<BYTE>& bytes) {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

// Three bytes will do: the relink test needs a file that exists, not one that plays.
void Touch(const char* path) { WriteFileBytes(path, {1, 2, 3}); }

class MovieFileTest : public CommandTest {
protected:
    // The dialog state is reset here and again in the destructor, so answers left in the queue by
    // one test cannot reach the next. CreateDirectory may find the folder already there; its
    // result is of no interest.
    MovieFileTest() : CommandTest(true) {
        dialogs::ResetDialogTesting();
        // Nobody looks for missing media unless a test answers.
        dialogs::SetUnansweredPolicy(dialogs::Unanswered::Cancel);
        ::CreateDirectory("C:\\movies", NULL);
    }
    ~MovieFileTest() override { dialogs::ResetDialogTesting(); }

    // One clip of every asset kind.
    void FillEveryKind() {
        Clips().AddTail(SceneClip(Tape("C:\\capture\\tape.avi"), 0, 0, 100, 20));
        Clips().AddTail(TransitionClip(Transition::typeFade, 0, 90, 20));
        Clips().AddTail(SceneClip(Tape("C:\\capture\\tape.avi"), 0, 100, 60, 300));
        Clips().AddTail(GraphicClip(1, 10, 40, true));
        Clips().AddTail(MakeClip(RefPtr<Asset>(new WaveAsset("C:\\sound\\bang.wav", 0, 300)), 3, 5, 50, true));
        Clips().AddTail(MakeClip(RefPtr<Asset>(new MidiAsset("C:\\music\\tune.mid", 0, 900)), 4, 0, 90, true));
        Clips().AddTail(MakeClip(RefPtr<Asset>(new CdAsset("Songs", 900, "4a4d4120", 1, "Track 2")), 4, 100, 90, true));
        Clips().AddTail(MakeClip(RefPtr<Asset>(new SonicAsset), 4, 200, 90, true));
        // The round-trip test looks for this comment on the first clip after loading.
        At(0)->SetComment("opening");
        Clips().FixTimes(NULL, 1, 0, 0);
    }
};

TEST_F(MovieFileTest, AnEmptyMovieIs39BytesPlusItsPath) {
    ASSERT_TRUE(movie->SaveToFile("C:\\movies\\empty.zdr"));
    std::vector<BYTE> bytes = ReadFileBytes("C:\\movies\\empty.zdr");
    CString path = movie->GetPathName();
    ASSERT_EQ(path, CString("C:\\movies\\empty.zdr"));
    // The fixed part is 18 bytes before the path, one byte for its length and 20 bytes after it.
    // This path has 19 characters, so the file is 18 + 1 + 19 + 20 = 58 bytes.
    ASSERT_EQ(bytes.size(), 39u + path.GetLength());
    const BYTE head[] = {'z', 'd', 'r', ' ', 0x01, 0x00, 0x00, 0x80, 0x00, 0x00};
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), bytes.begin()));
    // CArchive stores the length of a CString shorter than 255 characters in a single byte, so the
    // text begins right after it, at offset 19.
    EXPECT_EQ(bytes[18], path.GetLength());
    EXPECT_EQ(std::string(bytes.begin() + 19, bytes.begin() + 19 + path.GetLength()), std::string(path));
    const BYTE tail[] = {0, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), bytes.end() - 4));
    EXPECT_FALSE(movie->IsModified());
}

TEST_F(MovieFileTest, EveryAssetKindSurvivesSaveAndLoad) {
    FillEveryKind();
    // The range is set on the view's timeline and read back from the movie after the load, so
    // saving has to fetch it from the view. Binary floating point holds 12.5 and 300.0 exactly,
    // which makes the plain equality checks below sound.
    view->m_pMovieWnd->GetTimeline()->SetTimeRange(12.5, 300.0, 0);
    ASSERT_TRUE(movie->SaveToFile("C:\\movies\\all.zdr"));
    std::vector<BYTE> saved = MovieBytes();
    ClipList* list = &Clips();

    // Emptying the movie first makes sure that what is compared after the load came from the file.
    movie->Reset();
    EXPECT_TRUE(Clips().IsEmpty());
    ASSERT_TRUE(movie->OpenFromFile("C:\\movies\\all.zdr"));
    EXPECT_EQ(&Clips(), list);  // the same list object, refilled
    EXPECT_EQ(Clips().GetCount(), 8);
    EXPECT_EQ(movie->GetTimelineStart(), 12.5);
    EXPECT_EQ(movie->GetTimelineSpan(), 300.0);
    EXPECT_EQ(FirstDifference(MovieBytes(), saved), "same");
    EXPECT_EQ(std::string(At(0)->GetComment()), "opening");
}

TEST_F(MovieFileTest, StoredPathAndPlayerValuesGiveWayToTheOpenedFile) {
    FillEveryKind();
    movie->SetPlayerTime(77);
    ASSERT_TRUE(movie->SaveToFile("C:\\movies\\a.zdr"));
    // The copy is byte for byte, so b.zdr still holds the path of a.zdr. The movie must take the
    // path it was opened from instead.
    WriteFileBytes("C:\\movies\\b.zdr", ReadFileBytes("C:\\movies\\a.zdr"));
    // The file was saved at player time 77. With 5 set just before the open, a load that took over
    // the stored value would show as 77.
    movie->SetPlayerTime(5);
    ASSERT_TRUE(movie->OpenFromFile("C:\\movies\\b.zdr"));
    EXPECT_EQ(movie->GetPathName(), CString("C:\\movies\\b.zdr"));
    EXPECT_EQ(movie->GetPlayerTime(), 5);
}

TEST_F(MovieFileTest, BadFilesFailWithTheirCausesAndLeaveTheMovieAsItWas) {
    FillEveryKind();
    ASSERT_TRUE(movie->SaveToFile("C:\\movies\\good.zdr"));
    std::vector<BYTE> good = ReadFileBytes("C:\\movies\\good.zdr");
    std::vector<BYTE> before = MovieBytes();

    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        // A value of -1 means that no particular cause is expected: the direct load is skipped and
        // just the failing open is checked.
        int cause;
    };
    // One byte is changed in each copy: the first letter of the magic, which shows that its case
    // matters, and the low byte of the schema number.
    std::vector<BYTE> magic = good, schema = good, shortFile(good.begin(), good.begin() + good.size() / 2);
    magic[0] = 'Z';
    schema[4] = 0x02;
    // One clip that is a null reference.
    std::vector<BYTE> nullClip = {'z', 'd', 'r', ' ', 0x01, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00};
    // The padding takes the data from 12 to 52 bytes. Without it the load could run out of data
    // and fail with an end-of-file cause, and the null clip would go untested.
    nullClip.resize(nullClip.size() + 40);
    const Case cases[] = {{"null clip", nullClip, CArchiveException::badClass},
                          {"magic", magic, CArchiveException::badClass},
                          {"schema", schema, CArchiveException::badSchema},
                          {"truncated", shortFile, -1},
                          {"empty", {}, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Serialize lets the exception out with its cause, while OpenFromFile turns it into FALSE.
        // The comparison below follows both calls, so neither may change the movie.
        if (c.cause >= 0) {
            int cause = -1;
            // MFC throws this exception by pointer, so the handler has to release it with Delete.
            // If nothing is thrown, cause stays at -1 and matches none of the expected values.
            try {
                Load(c.bytes, [&](CArchive& ar) { movie->Serialize(ar); });
            } catch (CArchiveException* e) {
                cause = e->m_cause;
                e->Delete();
            }
            EXPECT_EQ(cause, c.cause);
        }
        WriteFileBytes("C:\\movies\\bad.zdr", c.bytes);
        EXPECT_FALSE(movie->OpenFromFile("C:\\movies\\bad.zdr"));
        EXPECT_EQ(FirstDifference(MovieBytes(), before), "same");
    }
    // A file that is not there fails before anything is read, and the log says "can't open" where
    // the failed loads of the next test say "can't read".
    EXPECT_FALSE(movie->OpenFromFile("C:\\movies\\missing.zdr"));
    EXPECT_TRUE(Traced("Movie::OpenFromFile can't open file\n"));
}

TEST_F(MovieFileTest, WhateverALoadRaisesIsReportedAndLeavesTheMovieAsItWas) {
    Clips().AddTail(MakeClip(RefPtr<Asset>(new UnreadableAsset), 4, 0, 20, true));
    ASSERT_TRUE(movie->SaveToFile("C:\\movies\\unreadable.zdr"));
    // The movie in memory gets other clips than the failing file, so a load that left something
    // behind would show in the comparison.
    Clips().RemoveAll();
    FillEveryKind();
    ASSERT_TRUE(movie->SaveToFile("C:\\movies\\open.zdr"));
    std::vector<BYTE> before = MovieBytes();

    struct Case {
        UnreadableAsset::Raise raise;
        const char* cause;
    };
    // The texts come from three sources: MFC's own message for the two CExceptions, what() for
    // std::bad_alloc, and a fixed wording for a thrown value that carries no text. The open
    // therefore needs a handler for each of these kinds.
    const Case cases[] = {{UnreadableAsset::memory, "Out of memory."},
                          {UnreadableAsset::badAlloc, "std::bad_alloc"},
                          {UnreadableAsset::notSupported, "An unsupported operation was attempted."},
                          {UnreadableAsset::other, "unknown error"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        UnreadableAsset::s_raise = c.raise;
        EXPECT_FALSE(movie->OpenFromFile("C:\\movies\\unreadable.zdr"));
        EXPECT_EQ(FirstDifference(MovieBytes(), before), "same");
        EXPECT_TRUE(Traced(std::string("Movie::OpenFromFile can't read file: ") + c.cause + "\n"));
    }

    // Through the open command the failure is recorded as a step, so undo brings the movie back.
    UnreadableAsset::s_raise = UnreadableAsset::memory;
    // The answer is queued beforehand because the message box is shown, and has to be closed,
    // inside the call below.
    dialogs::PushButton(dialogs::DialogKind::Dialog, IDOK);
    EXPECT_FALSE(movie->OnOpenDocument("C:\\movies\\unreadable.zdr"));
    undoer.Undo();
    EXPECT_EQ(FirstDifference(MovieBytes(), before), "same");
}

TEST_F(MovieFileTest, StoredHostileMoviesFailAndLeaveTheMovieAsItWas) {
    FillEveryKind();
    ASSERT_TRUE(movie->SaveToFile("C:\\movies\\open.zdr"));
    std::vector<BYTE> before = MovieBytes();
    for (const auto& input : corpus_kit::Inputs("movie")) {
        // The name alone decides what is expected. For instance, movie3.zdr counts as a seed and
        // must open, while a name such as movie-x.zdr has a hyphen and must be refused.
        std::string name = input.filename().string();
        SCOPED_TRACE(name);
        corpus_kit::Place("C:\\movies\\hostile.zdr", corpus_kit::Bytes(input));
        // The fuzz target's seeds (movie<N>.zdr) are good movies and open; all else is refused.
        const bool seed = name.rfind("movie", 0) == 0 && name.find('-') == std::string::npos &&
                          name.size() > 4 && name.compare(name.size() - 4, 4, ".zdr") == 0;
        // An input that opens replaces the movie, so the saved one is loaded again before the
        // comparison. Otherwise the inputs after it would be measured against the wrong movie.
        if (movie->OpenFromFile("C:\\movies\\hostile.zdr")) {
            EXPECT_TRUE(seed);
            ASSERT_TRUE(movie->OpenFromFile("C:\\movies\\open.zdr"));
        } else {
            EXPECT_FALSE(seed) << "a seed no longer opens";
        }
        EXPECT_EQ(FirstDifference(MovieBytes(), before), "same");
    }
}

// A movie that an earlier build wrote, whose CD and music clips lack the fields stored since, is
// refused as before, and the log says where it comes from. Other files that fail are not taken
// for one: the same movies cut short, and movies of this build that are damaged.
TEST_F(MovieFileTest, AMovieOfAnEarlierBuildIsRefusedAndTheLogSaysSo) {
    FillEveryKind();
    ASSERT_TRUE(movie->SaveToFile("C:\\movies\\now.zdr"));
    const std::vector<BYTE> now = ReadFileBytes("C:\\movies\\now.zdr");
    const std::vector<BYTE> before = MovieBytes();
    struct Case {
        std::string what;
        std::vector<BYTE> bytes;
        bool earlier;
    };
    std::vector<Case> cases;
    for (const auto& input : corpus_kit::Inputs("movie")) {
        const std::string name = input.filename().string();
        if (name.find("-cd-and-music-assets-without-their-fields") == std::string::npos)
            continue;
        std::vector<BYTE> bytes = corpus_kit::Bytes(input);
        // The case takes its own copy of the bytes, so the pop_back that follows shortens just the
        // second case. One lost byte is enough for the file not to count as an earlier build's.
        cases.push_back({name, bytes, true});
        bytes.pop_back();
        cases.push_back({name + " cut short", bytes, false});
    }
    // Three corpus files with two cases apiece make six. The check stops the test from passing
    // with nothing to try when the corpus is not found or its files are renamed.
    ASSERT_EQ(cases.size(), 6u) << "the earlier build's movies of the corpus";
    std::vector<BYTE> cut(now.begin(), now.end() - 1), magic = now;
    magic[0] = 'Z';
    cases.push_back({"this build's, cut short", cut, false});
    cases.push_back({"this build's, a wrong magic", magic, false});
    const char kSaid[] = ". It was saved by an earlier build, whose CD and music clips held fewer fields.\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        corpus_kit::Place("C:\\movies\\old.zdr", c.bytes);
        // The trace text keeps growing over the cases. Its length before the open marks where the
        // new line starts, so a notice logged for an earlier case is not found again.
        const std::string traced = Traces();
        EXPECT_FALSE(movie->OpenFromFile("C:\\movies\\old.zdr"));
        const std::string line = Traces().substr(traced.size());
        EXPECT_EQ(line.rfind("Movie::OpenFromFile can't read file: ", 0), 0u) << line;
        // The comparison works both ways: the notice must be there for the earlier build's movies
        // and absent for the damaged ones.
        EXPECT_EQ(line.find(kSaid) != std::string::npos, c.earlier) << line;
        EXPECT_EQ(FirstDifference(MovieBytes(), before), "same");
    }
}

TEST_F(MovieFileTest, StoredHostileClipListsArePastedWholeOrRefused) {
    // The clip lists of the paste target's corpus, offered on the clipboard and pasted into a movie;
    // those whose tape's counter data names a clip read before it are refused.
    FillEveryKind();
    CLIPFORMAT format = Movie::GetClipboardFormat();
    for (const auto& input : corpus_kit::Inputs("paste")) {
        std::string name = input.filename().string();
        SCOPED_TRACE(name);
        std::vector<BYTE> bytes = corpus_kit::Bytes(input);
        ASSERT_TRUE(::OpenClipboard(NULL));
        ::EmptyClipboard();
        // The extra byte keeps the size above zero, as a movable block of zero bytes cannot be
        // locked. After SetClipboardData the block belongs to the system, so the test does not
        // free it.
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
        std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
        ::GlobalUnlock(block);
        ::SetClipboardData(format, block);
        ::CloseClipboard();
        RefPtr<ClipList> pasted(new ClipList);
        BOOL whole = pasted->PasteFromClipboard(format);
        // Names that start with "movie-" must be refused. For the other inputs either result is
        // accepted, as long as the paste comes to an end.
        if (name.rfind("movie-", 0) == 0) {
            EXPECT_FALSE(whole);
        }
        // The command runs even when the list above was refused, because it has to cope with the
        // same clipboard data on its own. Its result is not checked, but an exception from it
        // would fail the test.
        PasteClipsCommand paste(Timecode(50), -1);
        paste.Execute(FALSE);
    }
}

TEST_F(MovieFileTest, ASaveReplacesWhatAKilledSaveLeftBehind) {
    FillEveryKind();
    // A save writes to the movie's name with ".~sv" added. The leftover is also made read-only,
    // which on Windows blocks both overwriting and deleting it until the attribute is cleared.
    WriteFileBytes("C:\\movies\\kept.zdr.~sv", {'h', 'a', 'l', 'f'});
    ::SetFileAttributes("C:\\movies\\kept.zdr.~sv", FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(movie->SaveToFile("C:\\movies\\kept.zdr"));
    EXPECT_EQ(::GetFileAttributes("C:\\movies\\kept.zdr.~sv"), INVALID_FILE_ATTRIBUTES);
    std::vector<BYTE> saved = MovieBytes();
    Clips().RemoveAll();
    ASSERT_TRUE(movie->OpenFromFile("C:\\movies\\kept.zdr"));
    EXPECT_EQ(FirstDifference(MovieBytes(), saved), "same");
}

TEST_F(MovieFileTest, AFailedSaveKeepsTheOldFileThePathAndTheModifiedFlag) {
    FillEveryKind();
    ASSERT_TRUE(movie->SaveToFile("C:\\movies\\keep.zdr"));
    std::vector<BYTE> old = ReadFileBytes("C:\\movies\\keep.zdr");
    // The failing asset is at the tail of the list, behind clips that can be stored, so the save
    // breaks off late rather than at its start.
    Clips().AddTail(MakeClip(RefPtr<Asset>(new UnwritableAsset), 4, 500, 20, true));
    // The successful save above cleared the flag. It is set again so that the check below can tell
    // whether the failed save touched it.
    movie->SetModifiedFlag(TRUE);

    EXPECT_FALSE(movie->SaveToFile("C:\\movies\\keep.zdr"));
    EXPECT_EQ(ReadFileBytes("C:\\movies\\keep.zdr"), old);
    EXPECT_TRUE(movie->IsModified());
    // Here the folder is missing, so the save fails without reaching the clips. The movie must not
    // take over the new path in this case either.
    EXPECT_FALSE(movie->SaveToFile("C:\\nowhere\\new.zdr"));
    EXPECT_EQ(movie->GetPathName(), CString("C:\\movies\\keep.zdr"));
    EXPECT_EQ(::GetFileAttributes("C:\\movies\\keep.zdr.~sv"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(MovieFileTest, APathWithoutAFolderGoesToTheFolderOfTheLastMovie) {
    settings->SetMovieFile("C:\\movies\\last.zdr");
    // The folder comes from the movie file in the settings: C:\movies\last.zdr gives
    // C:\movies\Holiday.zdr. The settings then follow to the new path.
    movie->SetPathName("Holiday.zdr", TRUE);
    EXPECT_EQ(movie->GetPathName(), CString("C:\\movies\\Holiday.zdr"));
    EXPECT_EQ(settings->GetMovieFile(), CString("C:\\movies\\Holiday.zdr"));
    EXPECT_EQ(movie->GetTitle(), CString("Holiday.zdr"));
    // An empty path is not completed with the folder but stays empty. The Reset below still finds
    // C:\movies, so clearing the path does not lose the folder.
    movie->SetPathName("", TRUE);
    EXPECT_TRUE(movie->GetPathName().IsEmpty());
    EXPECT_EQ(movie->GetTitle(), CString("Untitled"));
    // Reset makes the default title the path, in that folder.
    movie->Reset();
    EXPECT_EQ(movie->GetPathName(), CString("C:\\movies\\Untitled"));
}

// The recent files are movies on the disk: a new movie's untitled name, an undo back to it and a
// path that a movie file stored for a file that is gone stay out; a save and an open go in.
TEST_F(MovieFileTest, TheRecentFilesNameOnlyMoviesThatAreOnTheDisk) {
    auto recent = [&] {
        std::vector<std::string> names;
        // The list has a fixed number of slots, four here, and the unused ones are empty strings
        // that must be skipped.
        for (int i = 0; i < app.m_pRecentFileList->GetSize(); i++)
            if (!(*app.m_pRecentFileList)[i].IsEmpty())
                names.push_back(std::string((*app.m_pRecentFileList)[i]));
        return names;
    };
    // The application object owns the list through a plain pointer, so the old list is deleted
    // before the new one takes its place.
    auto startList = [&] {
        delete app.m_pRecentFileList;
        app.m_pRecentFileList = new CRecentFileList(0, "Recent File List", "File%d", 4);
    };
    startList();
    settings->SetMovieFile("C:\\movies\\last.zdr");
    movie->OnFileNew();
    EXPECT_EQ(movie->GetPathName(), CString("C:\\movies\\Untitled"));
    undoer.Undo();
    undoer.Redo();
    EXPECT_EQ(recent(), std::vector<std::string>{});

    Clips().AddTail(GraphicClip(1, 0, 40, true));
    ASSERT_TRUE(movie->SaveToFile("C:\\movies\\kept.zdr"));
    EXPECT_EQ(recent(), std::vector<std::string>{"C:\\movies\\kept.zdr"});
    movie->OnFileNew();
    undoer.Undo();
    undoer.Redo();
    EXPECT_EQ(recent(), std::vector<std::string>{"C:\\movies\\kept.zdr"});

    // A file moved after it was saved still holds its old path.
    ASSERT_TRUE(::MoveFileA("C:\\movies\\kept.zdr", "C:\\movies\\moved.zdr"));
    // A fresh list drops the kept.zdr entry made by the save. If that name turned up now, it could
    // come just from the path stored inside the moved file.
    startList();
    EXPECT_TRUE(movie->OnOpenDocument("C:\\movies\\moved.zdr"));
    EXPECT_EQ(recent(), std::vector<std::string>{"C:\\movies\\moved.zdr"});
}

TEST_F(MovieFileTest, NewAndOpenAreUndoable) {
    FillEveryKind();
    ASSERT_TRUE(movie->SaveToFile("C:\\movies\\first.zdr"));
    std::vector<BYTE> first = MovieBytes();
    Clips().RemoveAll();
    Clips().AddTail(SceneClip(Tape("C:\\capture\\other.avi"), 0, 0, 30));
    ASSERT_TRUE(movie->SaveToFile("C:\\movies\\second.zdr"));
    std::vector<BYTE> second = MovieBytes();

    movie->OnFileNew();
    EXPECT_TRUE(Clips().IsEmpty());
    undoer.Undo();
    EXPECT_EQ(FirstDifference(MovieBytes(), second), "same");
    undoer.Redo();
    EXPECT_TRUE(Clips().IsEmpty());
    // This second undo puts the second movie back, so that it is the state the open below starts
    // from and has to return to.
    undoer.Undo();

    EXPECT_TRUE(movie->OnOpenDocument("C:\\movies\\first.zdr"));
    EXPECT_EQ(FirstDifference(MovieBytes(), first), "same");
    undoer.Undo();
    EXPECT_EQ(FirstDifference(MovieBytes(), second), "same");

    // A failed open shows its message, leaves an empty movie and can be undone too.
    dialogs::PushButton(dialogs::DialogKind::Dialog, IDOK);
    WriteFileBytes("C:\\movies\\bad.zdr", {'n', 'o', 'p', 'e'});
    EXPECT_FALSE(movie->OnOpenDocument("C:\\movies\\bad.zdr"));
    // No answer left in the queue shows that the message box really appeared and took the OK.
    EXPECT_EQ(dialogs::PendingAnswers(), 0u);
    EXPECT_TRUE(Clips().IsEmpty());
    undoer.Undo();
    EXPECT_EQ(FirstDifference(MovieBytes(), second), "same");
}

TEST_F(MovieFileTest, ASaveUnderANewNameUndoesToTheOldPathAndFlag) {
    FillEveryKind();
    ASSERT_TRUE(movie->SaveToFile("C:\\movies\\old.zdr"));
    // The old save cleared the flag. Setting it gives the undo a state that differs from the one
    // after the new save.
    movie->SetModifiedFlag(TRUE);
    EXPECT_TRUE(movie->OnSaveDocument("C:\\movies\\new.zdr"));
    EXPECT_EQ(movie->GetPathName(), CString("C:\\movies\\new.zdr"));
    EXPECT_FALSE(movie->IsModified());
    // Undo takes back the path and the flag, not the file: new.zdr is still on the disk
    // afterwards.
    undoer.Undo();
    EXPECT_EQ(movie->GetPathName(), CString("C:\\movies\\old.zdr"));
    EXPECT_TRUE(movie->IsModified());
    EXPECT_NE(::GetFileAttributes("C:\\movies\\new.zdr"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(MovieFileTest, RelinkAsksOncePerMissingFileAndTakesASameTitleFileSilently) {
    ::CreateDirectory("C:\\capture", NULL);
    ::CreateDirectory("C:\\found", NULL);
    // This file has the title of the lost tape and lies in the folder of the captured video file
    // set below, which is where the relinking finds it without asking.
    Touch("C:\\capture\\tape.avi");
    Touch("C:\\found\\new.wav");
    settings->SetCapturedVideoFile("C:\\capture\\capture.avi");
    RefPtr<SourceTape> lost = Tape("C:\\old\\tape.avi");
    Clips().AddTail(SceneClip(lost, 0, 0, 50));
    Clips().AddTail(SceneClip(lost, 0, 50, 50, 100));
    // The two sound clips hold separate assets with the same path, whereas the two scenes share
    // one tape. One question must still cover both sounds, so the path counts and not the object.
    RefPtr<Asset> wave(new WaveAsset("C:\\gone\\voice.wav", 0, 300));
    Clips().AddTail(MakeClip(wave, 3, 0, 40, true));
    Clips().AddTail(MakeClip(RefPtr<Asset>(new WaveAsset("C:\\gone\\voice.wav", 0, 300)), 3, 60, 40, true));
    Clips().FixTimes(NULL, 1, 0, 0);

    // The answers are taken in this order: Yes to the question about the missing sound, then the
    // file to use. The chosen file has a different title, so it could not have been matched
    // silently.
    dialogs::PushButton(dialogs::DialogKind::Dialog, IDYES);
    dialogs::PushFileAnswer("C:\\found\\new.wav");
    movie->RelinkMissingFiles();
    EXPECT_EQ(dialogs::PendingAnswers(), 0u);
    int questions = 0;
    for (const auto& d : dialogs::RecordedDialogs())
        questions += d.kind == dialogs::DialogKind::Dialog;
    EXPECT_EQ(questions, 1);
    for (int i = 0; i < 4; i++) {
        Clip* clip = At(i);
        const char* expected = clip->GetTrack() == 0 ? "C:\\capture\\tape.avi" : "C:\\found\\new.wav";
        EXPECT_EQ(clip->GetFileName(), CString(expected)) << i;
    }
}

TEST_F(MovieFileTest, InsertCanDoShowsTheRefusalInTheTitleBar) {
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    Clips().FixTimes(NULL, 1, 0, 0);
    RefPtr<ClipList> sound(new ClipList);
    sound->AddTail(MakeClip(RefPtr<Asset>(new WaveAsset("C:\\s.wav", 0, 100)), -1, 0, 50));
    InsertClipsCommand onVideo(sound, 0, 0);
    EXPECT_FALSE(onVideo.CanDo());
    // The video track does not take a sound: the clip keeps its own (unassigned) track.
    EXPECT_EQ(onVideo.GetClips()->GetAt(0)->GetTrack(), -1);
    // Without a track each clip goes where it belongs.
    InsertClipsCommand anywhere(sound, 0, -1);
    // Called for its effect: CanDo is what gives the unassigned clip its track.
    anywhere.CanDo();
    EXPECT_EQ(anywhere.GetClips()->GetAt(0)->GetTrack(), 3);
    InsertClipsCommand onEffects(sound, 0, 3);
    EXPECT_TRUE(onEffects.CanDo());
    // A step that can be done must leave no refusal text in the title bar.
    EXPECT_TRUE(app.m_movieTitleBarText.IsEmpty());
    RefPtr<ClipList> midi(new ClipList);
    midi->AddTail(MakeClip(RefPtr<Asset>(new MidiAsset("C:\\m.mid", 0, 100)), 3, 0, 50));
    // The clip already carries track 3, yet it is refused: the kind of asset decides, not the
    // track it came with.
    InsertClipsCommand refused(midi, 0, 3);
    EXPECT_FALSE(refused.CanDo());
    EXPECT_EQ(std::string(app.m_movieTitleBarText), "Only sounds go on the sound effect track.");
}

TEST_F(MovieFileTest, PlacementFollowsTheTrackRules) {
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    Clips().FixTimes(NULL, 1, 0, 0);
    RefPtr<ClipList> music(new ClipList);
    music->AddTail(MakeClip(RefPtr<Asset>(new MidiAsset("C:\\m.mid", 0, 100)), -1, 0, 100));
    CString message;
    EXPECT_FALSE(movie->CanPlaceClips(music, 0, 0, &message));
    EXPECT_EQ(std::string(message), "Only scenes, graphics and transitions go on the video track.");
    // The text is cleared between the calls so that an earlier refusal cannot pass for the next
    // one.
    message.Empty();
    EXPECT_FALSE(movie->CanPlaceClips(music, 0, 3, &message));
    EXPECT_EQ(std::string(message), "Only sounds go on the sound effect track.");
    EXPECT_TRUE(movie->CanPlaceClips(music, 0, 4, &message));
    RefPtr<ClipList> empty(new ClipList);
    // An empty list cannot be placed, and the caller may pass NULL when it does not want the
    // reason.
    EXPECT_FALSE(movie->CanPlaceClips(empty, 0, 0, NULL));
    // Inside a scene of the main track nothing can go; at its end it can.
    RefPtr<ClipList> scene(new ClipList);
    // The scene on the main track runs from 0 to 100. Time 50 is inside it and is refused, while 0
    // and 100 are its edges and are allowed.
    scene->AddTail(SceneClip(Tape("C:\\b.avi"), -1, 0, 20));
    message.Empty();
    EXPECT_FALSE(movie->CanPlaceClips(scene, 50, 0, &message));
    EXPECT_FALSE(message.IsEmpty());
    EXPECT_TRUE(movie->CanPlaceClips(scene, 100, 0, NULL));
    EXPECT_TRUE(movie->CanPlaceClips(scene, 0, 0, NULL));
}

}  // namespace
