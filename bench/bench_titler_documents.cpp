// The memory copy of a title that every undo step and every request of the editor link makes: a
// title of 500 letters in three text fields written into a memory file through the document's
// archive (the common header and the body) and read back into another title, beside memcpy of the
// same bytes. Medians of 7 rounds that alternate the two; processor time of this thread. Beside
// them the floor that no archive work removes: the copy's letters and fields made under a root and
// released again, without the archive.
#include <benchmark/benchmark.h>

#include <afx.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/TARSO_APP.h"
#include "bench_kit.h"
#include "imaging/FBOX.h"
#include "lang/ARCHIVE.h"
#include "lang/KFRAME.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"
#include "scene/ROOT.h"

namespace {

constexpr int kLetters = 500;
constexpr int kFields = 3;

struct Title {
    Title() {
        TarsoRegisterKClasses();
        kframe_current();
        TARSO_APP::RegisterDocTemplates();
        doc = static_cast<KGEN_DOC*>(GetDocManager()->CreateDoc(1, 0, CHANNEL_A, FALSE));
        copy = static_cast<KGEN_DOC*>(GetDocManager()->CreateDoc(1, 0, CHANNEL_A, FALSE));
        SetCurrentKgenDoc(doc);
        KVAL result;
        kval_copy(eval_command_text("font typeface=\"DejaVu Sans\" size=0.3"), &result);
        font = dynamic_cast<FONT*>(result.Object());
        const char text[] = "memory copies of titles for undo and the editor link ";
        int typed = 0;
        for (int f = 0; f < kFields; f++) {
            FIELD* field = cmd_field(new FBOX(2.0 * f - 3, 2, 2.0 * f - 1, -2), nullptr, nullptr, font, nullptr, nullptr,
                                     JUST_FULL, JUST_TOP, 4.0, 1, 1, "", 0, 0, 0, 1, 1, 0, 0, 0);
            doc->SetCurrentObject(field);
            const int letters = f < kFields - 1 ? kLetters / kFields : kLetters - typed;
            for (int i = 0; i < letters; i++, typed++)
                field->GetLastLetter(TRUE)->AttachChild(
                    new LETTER(static_cast<unsigned char>(text[i % (sizeof text - 1)]), font, nullptr, 0, 0, 1), 'l');
        }
    }
    void Write(MEMFILE& file) {
        file.SetLength(0);
        doc->WriteArchive(&file);
    }
    void Read(MEMFILE& file) {
        file.SeekToBegin();
        ARCHIVE ar(copy, &file, CArchive::load, 512);
        copy->Serialize(ar);
        ar.Close();
        copy->ResetScale();
    }
    // The objects a copy's load makes, made directly and released: a root, its fields, their
    // letters sharing the font, each attached as the load attaches it.
    void BuildAndRelease() {
        KPTR<ROOT> root(new ROOT);
        const char text[] = "memory copies of titles for undo and the editor link ";
        int typed = 0;
        for (int f = 0; f < kFields; f++) {
            KPTR<FIELD> field(new FIELD);
            root->Attach(field, 'e');
            const int letters = f < kFields - 1 ? kLetters / kFields : kLetters - typed;
            for (int i = 0; i < letters; i++, typed++)
                field->Attach(new LETTER(static_cast<unsigned char>(text[i % (sizeof text - 1)]), font, nullptr, 0, 0, 1),
                              'e');
        }
        KNODE::DetachChildren(root);
    }
    bench_kit::TempRoot root;
    KGEN_DOC* doc = nullptr;
    KGEN_DOC* copy = nullptr;
    KPTR<FONT> font;
};

Title& GetTitle() {
    static Title title;
    return title;
}

void BM_WriteAndReadAMemoryCopy(benchmark::State& state) {
    Title& t = GetTitle();
    MEMFILE file;
    for (auto _ : state) {
        t.Write(file);
        t.Read(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.GetLength()) * 2);
    state.counters["bytes"] = static_cast<double>(file.GetLength());
}
BENCHMARK(BM_WriteAndReadAMemoryCopy)->Unit(benchmark::kMicrosecond);

void PrintBesideMemcpy() {
    Title& t = GetTitle();
    MEMFILE file;
    t.Write(file);
    std::vector<BYTE> from(static_cast<size_t>(file.GetLength())), to(from.size());
    file.SeekToBegin();
    file.Read(from.data(), static_cast<UINT>(from.size()));
    // Writing and reading each move the copy's bytes once.
    const double moved = 2.0 * static_cast<double>(from.size());
    std::vector<double> own, anchor, floor;
    for (int round = 0; round < 7; ++round) {
        own.push_back(bench_kit::SecondsPerCall([&] {
            t.Write(file);
            t.Read(file);
        }));
        anchor.push_back(bench_kit::SecondsPerCall([&] {
            for (int pass = 0; pass < 2; ++pass) {
                std::memcpy(to.data(), from.data(), from.size());
                benchmark::ClobberMemory();
            }
        }));
        floor.push_back(bench_kit::SecondsPerCall([&] { t.BuildAndRelease(); }));
    }
    const double ownRate = moved / bench_kit::Median(own) / 1e6;
    const double memcpyRate = moved / bench_kit::Median(anchor) / 1e6;
    const double floorRate = moved / bench_kit::Median(floor) / 1e6;
    std::printf("\nMemory copy of a title (%d letters in %d fields, %zu bytes) beside memcpy (MB/s, medians of 7\n"
                "alternating rounds): write + read %.1f, memcpy %.1f, %.2f%% of memcpy (goal: at least 5%%)\n",
                kLetters, kFields, from.size(), ownRate, memcpyRate, 100.0 * ownRate / memcpyRate);
    std::printf("  floor: the copy's letters and fields made under a root and released, without the archive:\n"
                "  %.1f us a copy (the copy takes %.1f us), %.1f MB/s of the copy's bytes, %.2f%% of memcpy\n",
                bench_kit::Median(floor) * 1e6, bench_kit::Median(own) * 1e6, floorRate, 100.0 * floorRate / memcpyRate);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintBesideMemcpy();
    benchmark::Shutdown();
    return 0;
}
