// Whole scene files as the tape album reads them: the tape object and its counter data, the clip
// records with their presence bits, scenes and back references, and counter arrays of any count.
// A file that reads must write back and read again; its counter data then goes through the
// position mapping and as far into a synchronisation as a machine without decks allows.
//
// With KAVLO_SCENE_SEEDS set to a folder, the first run writes a few scene files there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <afx.h>

#include "fuzz_kit.h"
#include "capture/Capturer.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "output/TapeSync.h"
#include "plat/Trace.h"
#include "shell/ResourceLibraries.h"
#include "shell/ZandorApp.h"

namespace {

ZandorApp* g_app = NULL;

// A sampler that starts and runs: a synchronisation goes on to the deck, which is not there.
class Sampler : public Capturer {
public:
    Sampler() : Capturer(FALSE) {}
    BOOL StartSampling(TapeSync*, int) override { return TRUE; }
    BOOL RunSampling() override { return TRUE; }
    BOOL StopSampling() override { return TRUE; }
};
Capturer* MakeSampler() { return new Sampler; }

void WriteSeeds(const char* folder) {
    for (int kind = 0; kind < 3; kind++) {
        RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\seed.avi", 250));
        tape->SetHasTimecode(kind == 1);
        if (kind > 0) {
            TapeSync* sync = tape->CreateTapeSync();
            sync->SetSampleCount(64);
            sync->BeginCounterData();
            for (int i = 0; i < 64; i++)
                sync->AddSample(i % 9 == 0 ? 60 : 3, 100 + i, 0);
            sync->EndCounterData();
            sync->SetCounterData(250, 250 + 128);
        }
        RefPtr<ClipList> scenes(new ClipList);
        for (int i = 0; i < 2 + kind; i++) {
            RefPtr<Clip> clip(new Clip(RefPtr<Asset>(Scene::SceneOfTape(tape, 60 * i, 60)), 0, 0));
            clip->SetComment(kind == 2 && i == 1 ? "a note" : "");
            scenes->AddTail(clip);
        }
        scenes->FixTimes(NULL, 0, 0, 0);
        tape->SetSceneList(scenes);
        tape->WriteSceneFile();
        tape->SetSceneList(NULL);
        CFile in;
        if (!in.Open("C:\\seed.scn", CFile::modeRead))
            continue;
        std::vector<BYTE> bytes(static_cast<size_t>(in.GetLength()));
        in.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        const std::string native = std::string(folder) + "/scene" + std::to_string(kind) + ".scn";
        if (FILE* out = std::fopen(native.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    }
}

void Start() {
    static const bool made = [] {
        fuzz_kit::MakeRoot();
        plat::SetTraceSink([](std::string_view) {});
        g_app = new ZandorApp;
        g_app->m_pResourceLibraries = new ResourceLibraries;
        TapeSync::SetSamplerMaker(&MakeSampler);
        if (const char* seeds = std::getenv("KAVLO_SCENE_SEEDS"))
            WriteSeeds(seeds);
        return true;
    }();
    (void)made;
}

void Map(SourceTape& tape) {
    TapeSync* sync = tape.GetTapeSync();
    if (!sync)
        return;
    const int samples = sync->GetSampleCount();
    for (int position : {-5, 0, 7, 250, 100000, 0x7FFFFFF0})
        tape.PositionToTapeData(position);
    for (int index : {-3, 0, 9, samples / 2, samples + 4})
        sync->SampleToPosition(index);
    sync->FindPOI(samples / 2, FALSE);
    sync->FindPOI(samples / 3, TRUE);
    sync->FindMatch(0, 20);
    sync->SyncTo(sync->SampleToPosition(samples / 2), NULL, FALSE, NULL, FALSE);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (!fuzz_kit::WriteInput("C:\\input.scn", data, size))
        return 0;
    RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\input.avi", 0));
    if (!tape->ReadSceneFile()) {
        // A failed read leaves no scenes and no counter data.
        if ((tape->GetSceneList() && tape->GetSceneList()->GetCount()) || tape->GetTapeSync())
            __builtin_trap();
        tape->SetSceneList(NULL);
        return 0;
    }
    // What reads writes back, and reads again with as many scenes.
    const int scenes = tape->GetSceneList()->GetCount();
    tape->SetName("C:\\copy.avi");
    if (!tape->WriteSceneFile())
        __builtin_trap();
    tape->SetSceneList(NULL);
    RefPtr<SourceTape> again(SourceTape::SourceTapeNamed("C:\\copy.avi", 0));
    if (!again->ReadSceneFile() || again->GetSceneList()->GetCount() != scenes)
        __builtin_trap();
    again->SetSceneList(NULL);
    Map(*tape);
    return 0;
}
