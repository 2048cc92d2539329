// Movie files as the editor opens them: the magic and schema, the clip list with its clips,
// assets and carried working files, the path, the time-line range and the item section. A file
// that fails to open must leave the movie exactly as it was. The pattern wipes a file holds are
// drawn at 160 by 120, whatever their stored parameters.
//
// With KAVLO_MOVIE_SEEDS set to a folder, the first run writes a few saved movies there.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <afx.h>

#include "fuzz_kit.h"
#include "audio/CdAsset.h"
#include "audio/WaveAsset.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "content/GraphicAsset.h"
#include "content/MidiAsset.h"
#include "content/SonicAsset.h"
#include "content/BitmapWipe.h"
#include "content/BlindsWipe.h"
#include "content/CheckerboardWipe.h"
#include "content/CircleWipe.h"
#include "content/ClockWipe.h"
#include "content/DiagonalWipe.h"
#include "content/DiamondWipe.h"
#include "content/HorizontalSnake.h"
#include "content/MatrixWipe.h"
#include "content/PatternWipe.h"
#include "content/RectangleWipe.h"
#include "content/SlatsWipe.h"
#include "content/SpiralWipe.h"
#include "content/Transition.h"
#include "content/VerticalSnake.h"
#include "model/Movie.h"
#include "model/RefObject.h"
#include "shell/ZandorApp.h"

namespace {

ZandorApp* g_app = NULL;

void MakeRoot() {
    static const bool made = [] {
        fuzz_kit::MakeRoot();
        g_app = new ZandorApp;
        return true;
    }();
    (void)made;
}

RefPtr<Clip> Place(Asset* asset, int track, int start, int duration) {
    RefPtr<Clip> clip(new Clip(asset, start, track));
    clip->SetDuration(duration);
    return clip;
}

void Fill(Movie& movie, int kinds) {
    ClipList* clips = movie.GetClipList();
    RefPtr<SourceTape> tape = SourceTape::SourceTapeNamed("C:\\capture\\tape.avi", 0);
    clips->AddTail(Place(Scene::SceneOfTape(tape, 10, 300), 0, 0, 100));
    if (kinds > 1) {
        clips->AddTail(Place(Transition::TransitionOfType(Transition::typeFade, 0), 0, 90, 20));
        clips->AddTail(Place(Scene::SceneOfTape(tape, 400, 300), 0, 100, 80));
        clips->AddTail(Place(GraphicAsset::GraphicAssetNamed("C:\\pics\\title.bmp"), 1, 10, 40));
    }
    if (kinds > 2) {
        clips->AddTail(Place(new WaveAsset("C:\\sound\\fx.wav", 0, 300), 3, 0, 50));
        clips->AddTail(Place(new MidiAsset("C:\\music\\song.mid", 0, 900), 4, 0, 90));
        clips->AddTail(Place(new CdAsset("Songs", 900, "4a4d4120", 0, "Track 1"), 4, 100, 90));
        clips->AddTail(Place(new SonicAsset, 4, 200, 90));
        clips->GetAt(0)->SetComment("first");
    }
    if (kinds > 3) {
        // One wipe of every kind, some with the values a hostile file might hold.
        Asset* wipes[] = {
            new RectangleWipe(6324, 14, 0.375, 0.625, RECT{-5, 500, 5000, 500}, 1),
            new CircleWipe(6343, 0.6, 0.62),
            new DiamondWipe(6341, 0.6, 0.62),
            new DiagonalWipe(6338, 0.6, 0.62, 7),
            new MatrixWipe(6358, 0.35, 0.65, 0, 1000),
            new BlindsWipe(6346, 0.5, 0.5, -4, 1),
            new SlatsWipe(6348, 0.5, 0.5, 0x7FFFFFFF, 0),
            new HorizontalStreak(6350, 0, 0.667, 0, 3),
            new VerticalStreak(6352, 0, 0.667, 3, 3),
            new HorizontalSnake(6354, 0, 0.667, 3, 3),
            new VerticalSnake(6356, 0, 0.667, 0, 3),
            new CheckerboardWipe(6362, 0.5, 0.5, -8, 0, 3),
            new ClockWipe(6367, 0.375, 0.625),
            new SpiralWipe(50286, 0.55, 0.6, 1, 0, 0),
            BitmapWipe::BitmapWipeOfFile("C:\\pics\\wipe.bmp"),
            PatternWipe::PatternWipeFull(6342, 0.6, 0.62, "", 103),
            PatternWipe::PatternWipeFull(0, 0.6, 0.62, "C:\\shape.emf", 0),
        };
        // Each between two scenes, so that the layout keeps it.
        int at = 300;
        for (Asset* wipe : wipes) {
            clips->AddTail(Place(Scene::SceneOfTape(tape, at, 40), 0, at, 40));
            clips->AddTail(Place(wipe, 0, at + 30, 10));
            at += 40;
        }
        clips->AddTail(Place(Scene::SceneOfTape(tape, at, 40), 0, at, 40));
    }
    clips->FixTimes(NULL, 1, 0, 0);
}

std::vector<BYTE> Bytes(Movie& movie) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        movie.Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(file.GetLength());
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

void WriteSeeds(const char* folder) {
    for (int kinds = 0; kinds <= 4; kinds++) {
        Movie movie;
        movie.m_bAutoDelete = FALSE;
        if (kinds > 0)
            Fill(movie, kinds);
        std::string native = std::string(folder) + "/movie" + std::to_string(kinds) + ".zdr";
        if (!movie.SaveToFile("C:\\seed.zdr"))
            continue;
        CFile in("C:\\seed.zdr", CFile::modeRead);
        std::vector<BYTE> bytes(in.GetLength());
        in.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        FILE* out = fopen(native.c_str(), "wb");
        if (out) {
            fwrite(bytes.data(), 1, bytes.size(), out);
            fclose(out);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MakeRoot();
    if (const char* seeds = getenv("KAVLO_MOVIE_SEEDS"))
        WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MakeRoot();
    const char* path = "C:\\fuzz.zdr";
    if (!fuzz_kit::WriteInput(path, data, size))
        return 0;
    {
        Movie movie;
        movie.m_bAutoDelete = FALSE;
        Fill(movie, 2);
        ClipList* list = movie.GetClipList();
        std::vector<BYTE> before = Bytes(movie);
        if (!movie.OpenFromFile(path)) {
            // A failed open changes nothing, and the clip list stays the same object.
            if (Bytes(movie) != before || movie.GetClipList() != list)
                __builtin_trap();
        } else {
            movie.GetLength();
            Bytes(movie);
            // Every pattern wipe draws its pattern and its thumbnail; none may crash or hang.
            for (int i = 0; i < list->GetCount() && i < 64; i++) {
                Transition* transition = list->GetAt(i)->GetTransition();
                if (!transition || !transition->IsPatternWipe())
                    continue;
                transition->GetPicture(160, 120, 1.0);
                Dib picon(40, 30, 24);
                transition->CreatePicon(picon, list->GetAt(i), 0);
            }
        }
    }
    // What a failed read made and nobody took goes now rather than at exit.
    RefObject::DeleteOrphans();
    return 0;
}
