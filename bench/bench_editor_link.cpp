// A render request of the editor link at 720 x 486, as the title library makes it: the host fills
// the block's header and the title record (a title of 40 letters in one text field), the designer
// takes the request, reads the title from the block, renders it and copies the picture and the
// text back, and the host copies the picture out. The designer runs in this process and serves the
// request as its main frame's message handler does; the host's polling for the answer is left out,
// so the figure is the link's own work. The host sends the same title request after request (warm
// cache: the designer keeps the document it loaded for the first). Beside it, in alternating rounds:
// the render alone of the same title at the same size (the whole picture drawn again, as a request
// draws it), and memcpy of the picture's bytes. Goal: the link's share
// (round trip minus render) within 10 times the memcpy. Also printed, the share's floor: mapping
// the block afresh and writing the picture's pages into it, and the host's copy out, neither the
// designer's own work; and for comparison the round trip when each request's title differs from
// the last one's (the document loaded again). Medians of 7 rounds; processor time of this thread.
#include <benchmark/benchmark.h>

#include <afxwin.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "VexaLink.h"
#include "app/DOC_MANAGER.h"
#include "app/INSYNC.h"
#include "app/TARSO_APP.h"
#include "bench_kit.h"
#include "imaging/FBOX.h"
#include "imaging/FBUF.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"

using namespace vexalink;

namespace {

constexpr int kPictureWidth = 720, kPictureHeight = 486;
constexpr size_t kBlockBytes = 8u << 20;
constexpr size_t kTextAt = 1u << 20;
constexpr size_t kPictureAt = 2u << 20;
const size_t kPictureBytes = PictureByteSize(kPictureWidth, kPictureHeight);

int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

struct Link {
    Link() {
        AfxSetMessageBoxHandler(Quiet);
        set_debug_sink([](const char*) {});
        AfxWinInit(::GetModuleHandleA(NULL), NULL, &line[0], SW_HIDE);
        if (!app.InitInstance() || !GetInsync()) {
            std::fprintf(stderr, "the designer did not start\n");
            std::exit(1);
        }
        mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockBytes, kMappingName);
        mutex = CreateMutexA(nullptr, FALSE, kMutexName);
        block = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        // A new title from an edit request, given its text, then returned: the record the host keeps.
        Fill(kRequestEdit);
        GetInsync()->OnRequest(kRequestEdit, 0);
        doc = dynamic_cast<KGEN_DOC*>(GetDocManager()->FindDoc(-6, 0));
        KVAL result;
        kval_copy(eval_command_text("font typeface=\"DejaVu Sans\" size=0.5"), &result);
        KPTR<FONT> font = dynamic_cast<FONT*>(result.Object());
        FIELD* field = cmd_field(new FBOX(-2.5, 1, 2.5, -1), nullptr, nullptr, font, nullptr, nullptr, JUST_CENTER,
                                 JUST_CENTER, 4.0, 1, 1, "", 0, 0, 0, 1, 1, 0, 0, 0);
        doc->SetCurrentObject(field);
        const char text[] = "Titles made in the editor, drawn by link";
        for (size_t i = 0; i + 1 < sizeof text; i++)
            field->GetLastLetter(TRUE)->AttachChild(
                new LETTER(static_cast<unsigned char>(text[i]), font, nullptr, 0, 0, 1), 'l');
        GetInsync()->OnRequest(kRequestContinue, 0);
        record = TakeRecord();
        // The same title with its last letter changed, as an edit returns it.
        Fill(kRequestEdit);
        GetInsync()->OnRequest(kRequestEdit, 0);
        FIELD* edited = doc->GetCurrentField(FALSE);
        if (!edited) {
            std::fprintf(stderr, "the title came back without its field\n");
            std::exit(1);
        }
        edited->SetText("Titles made in the editor, drawn by lino");
        GetInsync()->OnRequest(kRequestContinue, 0);
        changed = TakeRecord();
        picture.resize(kPictureBytes);
        // A request that fails measures nothing.
        RoundTrip();
        if (GetInt32(block, kStatus) != kStatusDone ||
            std::string(reinterpret_cast<const char*>(block + kTextAt)).find("drawn by link") == std::string::npos) {
            std::fprintf(stderr, "the render request failed: %s\n", reinterpret_cast<const char*>(block + kFailureMessage));
            std::exit(1);
        }
    }

    // The title record the designer returned, head and data.
    std::vector<uint8_t> TakeRecord() {
        const int32_t total = GetInt32(block, kRecord + kRecordTotal);
        if (GetInt32(block, kStatus) != kStatusDone || total < static_cast<int32_t>(kRecordHead)) {
            std::fprintf(stderr, "no title came back\n");
            std::exit(1);
        }
        std::vector<uint8_t> taken(static_cast<size_t>(total));
        std::memcpy(taken.data(), block + kRecord, kRecordHead);
        std::memcpy(taken.data() + kRecordHead, block + kHeaderSize, total - kRecordHead);
        return taken;
    }

    // The host's side of a request: the header and the title, then ready.
    void Fill(int request, const std::vector<uint8_t>* title = nullptr) {
        if (!title)
            title = &record;
        WaitForSingleObject(mutex, INFINITE);
        std::memset(block, 0, kHeaderSize);
        PutInt32(block, kBlockSize, static_cast<int32_t>(kBlockBytes));
        PutInt32(block, kVersionAt, kVersion);
        if (request == kRequestRender) {
            PutInt32(block, kPictureOffset, static_cast<int32_t>(kPictureAt));
            PutInt32(block, kPictureCapacity, static_cast<int32_t>(kPictureBytes));
        }
        PutInt32(block, kTextOffset, static_cast<int32_t>(kTextAt));
        PutInt32(block, kTextCapacity, 4096);
        PutText(block, kHostName, kHostNameWidth, "Kavlo400");
        PutInt32(block, kHeight, kPictureHeight);
        PutInt32(block, kWidth, kPictureWidth);
        PutInt16(block, kAspectX, 4);
        PutInt16(block, kAspectY, 3);
        if (!title->empty()) {
            std::memcpy(block + kRecord, title->data(), kRecordHead);
            std::memcpy(block + kHeaderSize, title->data() + kRecordHead, title->size() - kRecordHead);
        }
        PutInt32(block, kStatus, kStatusReady);
        ReleaseMutex(mutex);
    }

    void RoundTrip(const std::vector<uint8_t>* title = nullptr) {
        Fill(kRequestRender, title);
        GetInsync()->OnRequest(kRequestRender, 0);
        WaitForSingleObject(mutex, INFINITE);
        if (GetInt32(block, kStatus) == kStatusDone)
            std::memcpy(picture.data(), block + kPictureAt, kPictureBytes);
        ReleaseMutex(mutex);
        benchmark::DoNotOptimize(picture.data());
    }

    // What a request costs that no designer can spare: mapping the block afresh, as the link does for
    // each request, and writing the picture's pages into it.
    void MapAndTouch() {
        HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kMappingName);
        HANDLE x = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kMutexName);
        auto* view = static_cast<uint8_t*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        MEMORY_BASIC_INFORMATION info{};
        VirtualQuery(view, &info, sizeof(info));
        std::memcpy(view + kPictureAt, picture.data(), kPictureBytes);
        benchmark::ClobberMemory();
        UnmapViewOfFile(view);
        CloseHandle(x);
        CloseHandle(m);
    }

    // The host's own part: the picture copied out of the block.
    void CopyOut() {
        std::memcpy(picture.data(), block + kPictureAt, kPictureBytes);
        benchmark::DoNotOptimize(picture.data());
    }

    // As the request does with the title it holds already: the whole picture drawn again.
    void RenderAlone() {
        CString message;
        const RECT rect{0, 0, kPictureWidth, kPictureHeight};
        KPTR<FBUF> frame = doc->RenderAtResolution(rect, message);
        benchmark::DoNotOptimize(frame.Get());
    }

    // The designer's end, as its program ends: the frame goes, then the exit processing.
    void Stop() {
        if (app.m_pMainWnd && app.m_pMainWnd->GetSafeHwnd())
            app.m_pMainWnd->DestroyWindow();
        app.ExitInstance();
    }

    // Never destroyed with the fixture, which lives to the end: main deletes its folder.
    bench_kit::TempRoot& root = bench_kit::LastingRoot();
    TARSO_APP app;
    std::string line;
    HANDLE mapping = nullptr, mutex = nullptr;
    uint8_t* block = nullptr;
    KGEN_DOC* doc = nullptr;
    std::vector<uint8_t> record, changed, picture;
};

Link& GetLink() {
    static Link* link = new Link;
    return *link;
}

void BM_RenderRequestRoundTrip(benchmark::State& state) {
    Link& link = GetLink();
    for (auto _ : state)
        link.RoundTrip();
}
BENCHMARK(BM_RenderRequestRoundTrip)->Unit(benchmark::kMillisecond);

void BM_RenderAlone(benchmark::State& state) {
    Link& link = GetLink();
    for (auto _ : state)
        link.RenderAlone();
}
BENCHMARK(BM_RenderAlone)->Unit(benchmark::kMillisecond);

void PrintTheLinksShare() {
    Link& link = GetLink();
    std::vector<uint8_t> from(kPictureBytes, 0x5A), to(kPictureBytes);
    std::vector<double> trip, render, copy, map, out, cold;
    for (int round = 0; round < 7; ++round) {
        trip.push_back(bench_kit::SecondsPerCall([&] { link.RoundTrip(); }));
        // Each request a title other than the last: the document loaded again.
        bool other = false;
        cold.push_back(bench_kit::SecondsPerCall([&] {
            other = !other;
            link.RoundTrip(other ? &link.changed : &link.record);
        }));
        render.push_back(bench_kit::SecondsPerCall([&] { link.RenderAlone(); }));
        copy.push_back(bench_kit::SecondsPerCall([&] {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::ClobberMemory();
        }));
        map.push_back(bench_kit::SecondsPerCall([&] { link.MapAndTouch(); }));
        out.push_back(bench_kit::SecondsPerCall([&] { link.CopyOut(); }));
    }
    const double t = bench_kit::Median(trip) * 1e3, r = bench_kit::Median(render) * 1e3,
                 c = bench_kit::Median(copy) * 1e3, m = bench_kit::Median(map) * 1e3, o = bench_kit::Median(out) * 1e3,
                 k = bench_kit::Median(cold) * 1e3;
    std::printf("\nRender request round trip at %d x %d (%zu-byte picture, title of %zu bytes), ms, medians of 7\n"
                "alternating rounds: round trip %.3f, render alone %.3f, link's share %.3f, memcpy of the picture\n"
                "%.3f: the share is %.1f x the memcpy (goal: at most 10 x)\n"
                "floor of the share: mapping the block and writing the picture into it %.3f, the host's copy out\n"
                "%.3f: %.3f (%.1f x the memcpy); the designer's own part above it %.3f\n"
                "for comparison, the round trip with a title other than the last one's (loaded again): %.3f\n",
                kPictureWidth, kPictureHeight, kPictureBytes, link.record.size(), t, r, t - r, c, (t - r) / c, m, o,
                m + o, (m + o) / c, t - r - m - o, k);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintTheLinksShare();
    std::fflush(stdout);
    GetLink().Stop();
    benchmark::Shutdown();
    bench_kit::RemoveLastingRoot();
    return 0;
}
