// The fixture of the graph tests: a fresh machine root whose sound card plays into the clock-paced
// sink, the virtual clock held, component objects initialised and the kit's filters in the catalogue.
#pragma once
#include <fstream>

#include "GraphKit.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/Com.h"
#include "plat/Display.h"

namespace graphtest {

// Tests derive from this to get a ready graph and three interfaces queried from it. SetUp takes
// one reference on each of the four and owned holds one per entry; TearDown gives them all back,
// so a test uses these pointers without releasing them.
class GraphTest : public kavlo::test::HeldClockTest {
protected:
    void SetUp() override {
        // Appending keeps whatever the file already holds, and the leading newline starts the
        // section on a line of its own. The temporary stream closes at the end of the statement,
        // so the text is written before the calls below.
        std::ofstream(root_.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\nOutput=sink\n";
        plat::display::Configure(640, 480, 32);
        CoInitialize(nullptr);
        plat::com::AddClass(CLSID_TestDecoder, &TestDecoder::Create);
        plat::com::AddClass(CLSID_TestFileSource, &TestFileSource::Create);
        plat::dshow::RegisterFilter({CLSID_TestDecoder, u"Test decoder", plat::dshow::FilterRole::Converter, 0x00600000, {}});
        plat::dshow::RegisterFilter({CLSID_TestFileSource, u"Test file source", plat::dshow::FilterRole::Source, 0x00600000, {".tst"}});
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)), S_OK);
        // If the creation above fails, SetUp returns early and these stay null, which TearDown
        // allows for.
        control = Query<IMediaControl>(graph, IID_IMediaControl);
        seeking = Query<IMediaSeeking>(graph, IID_IMediaSeeking);
        events = Query<IMediaEventEx>(graph, IID_IMediaEventEx);
    }
    void TearDown() override {
        // Stopping comes first so that no filter is still streaming while its references are given
        // up; CoUninitialize comes after the last Release.
        if (control)
            control->Stop();
        for (IUnknown* p : {static_cast<IUnknown*>(events), static_cast<IUnknown*>(seeking),
                            static_cast<IUnknown*>(control)})
            if (p)
                p->Release();
        if (graph)
            graph->Release();
        for (IBaseFilter* f : owned)
            f->Release();
        plat::dshow::UnregisterFilter(CLSID_TestDecoder);
        plat::dshow::UnregisterFilter(CLSID_TestFileSource);
        plat::com::RemoveClass(CLSID_TestDecoder);
        plat::com::RemoveClass(CLSID_TestFileSource);
        CoUninitialize();
    }

    // Adds a filter the test made (held until the end of the test).
    template <class F>
    F* Add(F* filter, const char16_t* name) {
        // A filter fresh from new has a count of zero, so this is its first reference, the one
        // TearDown gives back.
        filter->AddRef();
        owned.push_back(filter);
        EXPECT_TRUE(SUCCEEDED(graph->AddFilter(filter, name)));
        return filter;
    }
    IBaseFilter* AddNew(REFCLSID clsid, const char16_t* name) {
        IBaseFilter* f = Create(clsid);
        EXPECT_NE(f, nullptr);
        // CoCreateInstance has already counted a reference for the caller, so it passes to owned
        // without another AddRef.
        owned.push_back(f);
        EXPECT_TRUE(SUCCEEDED(graph->AddFilter(f, name)));
        return f;
    }
    // Every event now in the queue, without waiting.
    std::vector<long> DrainEvents() {
        std::vector<long> codes;
        long code;
        LONG_PTR a, b;
        while (events->GetEvent(&code, &a, &b, 0) == S_OK)
            codes.push_back(code);
        return codes;
    }
    // Discards the events ahead of EC_COMPLETE. The result is S_OK once that arrives, otherwise
    // what NextEvent failed with; its time limit starts anew for each event.
    HRESULT WaitComplete() {
        long code = 0;
        HRESULT hr;
        while ((hr = NextEvent(events, &code)) == S_OK && code != EC_COMPLETE) {
        }
        return hr;
    }
    std::vector<plat::dshow::RenderedSample> Running(IBaseFilter* renderer) {
        std::vector<plat::dshow::RenderedSample> out;
        for (auto& r : plat::dshow::RenderedSamples(renderer))
            if (!r.paused)
                out.push_back(r);
        return out;
    }

    kavlo::test::TempRoot root_;
    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IMediaSeeking* seeking = nullptr;
    IMediaEventEx* events = nullptr;
    std::vector<IBaseFilter*> owned;
};

// The hash the renderer records for frame n after the inverter.
inline uint64_t InvertedFrameHash(LONGLONG n, long size) {
    std::vector<BYTE> f(static_cast<size_t>(size));
    // TestStream draws its pictures with the same function, so size must be the byte count it
    // delivers. Byte 0 of frame 1 is 7, inverted 248.
    FillFrame(f.data(), size, n);
    for (BYTE& b : f)
        b = BYTE(~b);
    return plat::dshow::HashBytes(f.data(), f.size());
}

}  // namespace graphtest
