// Movie files as the editor opens them: the magic and schema, the clip list with its clips,
// assets and carried working files, the path, the time-line range and the item section. A file
// that fails to open must leave the movie exactly as it was.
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
#include "content/Transition.h"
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
        clips->AddTail(Place(new CdAsset("Track 1", 0, 900), 4, 100, 90));
        clips->AddTail(Place(new SonicAsset, 4, 200, 90));
        clips->GetAt(0)->SetComment("first");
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
    for (int kinds = 0; kinds <= 3; kinds++) {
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
        }
    }
    // What a failed read made and nobody took goes now rather than at exit.
    RefObject::DeleteOrphans();
    return 0;
}
