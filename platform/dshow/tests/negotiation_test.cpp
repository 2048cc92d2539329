// Building graphs: pins refuse what they cannot take, Connect and Render place converters from the
// catalogue, files open through their source filters, a changed format reconnects, names are unique.
#include "GraphFixture.h"

namespace graphtest {
namespace {

using Negotiation = GraphTest;

TEST_F(Negotiation, PinsRefuseWhatTheyCannotTake) {
    auto* audio = Add(new TestSource(AudioType(), kFrame, kFrame), u"Audio");
    auto* video = Add(new TestSource(VideoType(24), kFrame, kFrame), u"Video");
    IBaseFilter* renderer = AddNew(CLSID_VideoRenderer, u"Renderer");
    IPin* in = PinOf(renderer, PINDIR_INPUT);

    // Audio into the video renderer: no common type, and no converter makes one.
    EXPECT_EQ(graph->ConnectDirect(audio->Out(), in, nullptr), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(graph->Connect(audio->Out(), in), VFW_E_CANNOT_CONNECT);
    // Pins of one direction, a type the source does not offer, a pin outside the graph.
    EXPECT_EQ(video->Out()->Connect(audio->Out(), nullptr), VFW_E_INVALID_DIRECTION);
    CMediaType rgb32 = VideoType(32);
    EXPECT_EQ(graph->ConnectDirect(video->Out(), in, &rgb32), VFW_E_TYPE_NOT_ACCEPTED);
    TestSource outside(VideoType(24), kFrame, kFrame);
    outside.AddRef();
    EXPECT_EQ(graph->ConnectDirect(outside.Out(), in, nullptr), VFW_E_NOT_IN_GRAPH);

    // The exact type connects; the pins then agree on it and refuse a second connection.
    CMediaType rgb24 = VideoType(24);
    ASSERT_EQ(graph->ConnectDirect(video->Out(), in, &rgb24), S_OK);
    AM_MEDIA_TYPE got{};
    ASSERT_EQ(in->ConnectionMediaType(&got), S_OK);
    EXPECT_TRUE(CMediaType(got) == rgb24);
    FreeMediaType(got);
    EXPECT_EQ(graph->ConnectDirect(video->Out(), in, nullptr), VFW_E_ALREADY_CONNECTED);
    EXPECT_EQ(graph->Connect(video->Out(), in), VFW_E_ALREADY_CONNECTED);
    EXPECT_EQ(in->QueryAccept(&rgb32), S_OK);
    CMediaType audioType = AudioType();
    EXPECT_EQ(in->QueryAccept(&audioType), S_FALSE);

    // Connections change only while stopped.
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    EXPECT_EQ(graph->Disconnect(in), VFW_E_NOT_STOPPED);
    control->Stop();
    EXPECT_EQ(graph->Disconnect(in), S_OK);
    EXPECT_EQ(graph->Disconnect(video->Out()), S_OK);
    EXPECT_EQ(graph->Disconnect(in), S_FALSE);
    IPin* peer = nullptr;
    EXPECT_EQ(in->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
}

TEST_F(Negotiation, ConnectPlacesAConverterFromTheCatalogue) {
    auto* coded = Add(new TestSource(VideoType(24, kWidth, kHeight, kTestCode), 3 * kFrame, kFrame), u"Coded");
    IBaseFilter* renderer = AddNew(CLSID_VideoRenderer, u"Renderer");
    EXPECT_EQ(graph->ConnectDirect(coded->Out(), PinOf(renderer, PINDIR_INPUT), nullptr), VFW_E_TYPE_NOT_ACCEPTED);
    ASSERT_EQ(graph->Connect(coded->Out(), PinOf(renderer, PINDIR_INPUT)), S_OK);
    IBaseFilter* decoder = nullptr;
    ASSERT_EQ(graph->FindFilterByName(u"Test decoder", &decoder), S_OK);
    IPin* peer = nullptr;
    ASSERT_EQ(coded->Out()->ConnectedTo(&peer), S_OK);
    EXPECT_EQ(peer, PinOf(decoder, PINDIR_INPUT));
    peer->Release();
    decoder->Release();

    // And the chain plays: the decoder's copies reach the renderer.
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    auto played = Running(renderer);
    ASSERT_EQ(played.size(), 3u);
    std::vector<BYTE> frame(VideoType(24).GetSampleSize());
    FillFrame(frame.data(), long(frame.size()), 2);
    EXPECT_EQ(played[2].hash, plat::dshow::HashBytes(frame.data(), frame.size()));

    // Without the converter in the catalogue there is no way.
    control->Stop();
    auto* other = Add(new TestSource(VideoType(24, kWidth, kHeight, kTestCode), kFrame, kFrame), u"Other");
    IBaseFilter* second = AddNew(CLSID_VideoRenderer, u"Second");
    plat::dshow::UnregisterFilter(CLSID_TestDecoder);
    EXPECT_EQ(graph->Connect(other->Out(), PinOf(second, PINDIR_INPUT)), VFW_E_CANNOT_CONNECT);
    IEnumFilters* all = nullptr;
    graph->EnumFilters(&all);
    IBaseFilter* f[16];
    ULONG n = 0;
    all->Next(16, f, &n);
    for (ULONG i = 0; i < n; ++i)
        f[i]->Release();
    all->Release();
    EXPECT_EQ(n, 5u);  // the failed attempt left nothing behind
}

TEST_F(Negotiation, RenderAndRenderFileCompleteTheGraph) {
    auto* coded = Add(new TestSource(VideoType(24, kWidth, kHeight, kTestCode), kFrame, kFrame), u"Coded");
    ASSERT_EQ(graph->Render(coded->Out()), S_OK);
    IBaseFilter* found = nullptr;
    ASSERT_EQ(graph->FindFilterByName(u"Video Renderer", &found), S_OK);
    found->Release();
    EXPECT_EQ(graph->Render(coded->Out()), VFW_E_ALREADY_CONNECTED);

    // A file opens through the source registered for its extension.
    ASSERT_EQ(graph->RenderFile(u"C:\\clips\\one.tst", nullptr), S_OK);
    ASSERT_EQ(graph->FindFilterByName(u"C:\\clips\\one.tst", &found), S_OK);
    auto* file = Query<IFileSourceFilter>(found, IID_IFileSourceFilter);
    LPOLESTR name = nullptr;
    ASSERT_EQ(file->GetCurFile(&name, nullptr), S_OK);
    EXPECT_EQ(std::u16string(name), u"C:\\clips\\one.tst");
    CoTaskMemFree(name);
    file->Release();
    found->Release();

    IBaseFilter* source = nullptr;
    EXPECT_EQ(graph->AddSourceFilter(u"C:\\clips\\missing.tst", nullptr, &source), HRESULT(0x80070002));
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(graph->AddSourceFilter(u"C:\\clips\\one.xyz", nullptr, &source), VFW_E_UNKNOWN_FILE_TYPE);
    ASSERT_EQ(graph->AddSourceFilter(u"C:\\clips\\two.TST", u"Two", &source), S_OK);
    IBaseFilter* two = nullptr;
    EXPECT_EQ(graph->FindFilterByName(u"Two", &two), S_OK);
    EXPECT_EQ(two, source);
    two->Release();
    source->Release();

    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);  // both rendered chains (the unrendered source stays out)
}

TEST_F(Negotiation, AChangedFormatReconnectsThroughTheInPlaceFilter) {
    auto* source = Add(new TestSource(VideoType(24), 2 * kFrame, kFrame), u"Source");
    auto* invert = Add(new InvertFilter, u"Invert");
    IBaseFilter* renderer = AddNew(CLSID_VideoRenderer, u"Renderer");
    ASSERT_EQ(graph->ConnectDirect(source->Out(), PinOf(invert, PINDIR_INPUT), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(PinOf(invert, PINDIR_OUTPUT), PinOf(renderer, PINDIR_INPUT), nullptr), S_OK);

    source->Stream()->SetType(VideoType(32, 16, 8));
    auto* graph2 = Query<IFilterGraph2>(graph, IID_IFilterGraph2);
    ASSERT_EQ(graph2->ReconnectEx(source->Out(), nullptr), S_OK);
    graph2->Release();
    AM_MEDIA_TYPE got{};
    ASSERT_EQ(PinOf(renderer, PINDIR_INPUT)->ConnectionMediaType(&got), S_OK);
    EXPECT_TRUE(CMediaType(got) == VideoType(32, 16, 8));  // the new format went all the way through
    FreeMediaType(got);
    auto* window = Query<IVideoWindow>(renderer, IID_IVideoWindow);
    long w = 0, h = 0;
    EXPECT_EQ(window->GetMinIdealImageSize(&w, &h), S_OK);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    window->Release();

    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    auto played = Running(renderer);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1].length, 16 * 8 * 4);
}

// The downstream side let go, the upstream side never disconnected: when the upstream filter goes,
// its output pin releases what it held, the downstream filter and the allocator they shared.
TEST_F(Negotiation, AnOutputPinGoneConnectedLetsGoOfItsPeerAndAllocator) {
    auto* source = new TestSource(VideoType(24), kFrame, kFrame);
    source->AddRef();
    auto* invert = new InvertFilter;
    const ULONG start = invert->AddRef();
    IPin* in = PinOf(invert, PINDIR_INPUT);
    ASSERT_EQ(source->Out()->Connect(in, nullptr), S_OK);
    IMemAllocator* shared = source->Stream()->Allocator();
    ASSERT_NE(shared, nullptr);
    shared->AddRef();
    ASSERT_EQ(in->Disconnect(), S_OK);

    source->Release();
    EXPECT_EQ(invert->AddRef(), start + 1);
    invert->Release();
    EXPECT_EQ(shared->Release(), 0u);
    invert->Release();
}

TEST_F(Negotiation, FilterNamesAreMadeUnique) {
    IBaseFilter* a = AddNew(CLSID_VideoRenderer, u"View");
    IBaseFilter* b = Create(CLSID_VideoRenderer);
    owned.push_back(b);
    EXPECT_EQ(graph->AddFilter(b, u"View"), VFW_S_DUPLICATE_NAME);
    IBaseFilter* c = Create(CLSID_VideoRenderer);
    owned.push_back(c);
    EXPECT_EQ(graph->AddFilter(c, nullptr), S_OK);  // the graph names it
    FILTER_INFO info{};
    b->QueryFilterInfo(&info);
    EXPECT_EQ(std::u16string(info.achName), u"View 0001");
    EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(graph));
    info.pGraph->Release();
    c->QueryFilterInfo(&info);
    EXPECT_EQ(std::u16string(info.achName), u"Video Renderer");
    info.pGraph->Release();
    EXPECT_EQ(graph->AddFilter(a, u"Again"), VFW_E_DUPLICATE_NAME);
    EXPECT_EQ(graph->RemoveFilter(a), S_OK);
    a->QueryFilterInfo(&info);
    EXPECT_EQ(info.pGraph, nullptr);
    IBaseFilter* none = nullptr;
    EXPECT_EQ(graph->FindFilterByName(u"View", &none), VFW_E_NOT_FOUND);
}

}  // namespace
}  // namespace graphtest
