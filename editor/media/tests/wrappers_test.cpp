/*
 * Exercises the filter, pin and graph wrappers on a real filter graph, and the catalogue that maps
 * class ids to creators. Test filters are described by a string of i and o, one letter per pin,
 * and Row attaches them to the fixture's graph. The tests then link, insert, disconnect and dump
 * them, reading results back through the wrappers or the message log. In the failure tests a final
 * BOOL chooses between a traced zero or empty result and a ComException.
 */
#include <gtest/gtest.h>

#include "media/EFilter.h"
#include "media/FilterCatalogue.h"
#include "media/MediaTypes.h"
#include "media_kit.h"

using mediatest::MediaTest;
using mediatest::PinRowFilter;

namespace {

class Wrappers : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        builder = EGraphBuilder(graph);
    }
    // A new pin-row filter in the graph under the name, held by a wrapper.
    EFilter Row(const char* pins, const char* name) {
        auto* filter = new PinRowFilter(pins);
        filter->AddRef();
        EFilter wrapper;
        // The local type exists to answer FilterName while Attach runs. Assigning it to a plain
        // EFilter keeps just the base part, so the returned wrapper no longer has this override.
        struct Named : EFilter {
            const char* name;
            const char* FilterName() override { return name; }
        } named;
        named.name = name;
        named.Attach(filter, builder);
        wrapper = named;
        // Gives back the reference taken above, so callers of Row have nothing to release
        // themselves.
        filter->Release();
        return wrapper;
    }
    EGraphBuilder builder;
};

TEST_F(Wrappers, PinsAreCountedAndFoundByDirection) {
    EFilter f = Row("ioi", "row");
    EXPECT_EQ(f.CountInputPins(), 2);
    EXPECT_EQ(f.CountOutputPins(), 1);
    // The arguments are direction, then index within that direction: 0, 1 is the second input of
    // ioi, and the output between the two inputs is not counted.
    EXPECT_FALSE(f.GetPin(0, 1).IsEmpty());
    EXPECT_EQ(f.GetPin(0, 1).QueryDirection(), 0);
    EXPECT_EQ(f.GetOutputPin(0).QueryDirection(), 1);
    EFilter two = Row("oo", "two");
    // Direction 1, index 2 would be a third output; an index past the end gives an empty pin
    // instead of raising.
    EXPECT_TRUE(two.GetPin(1, 2).IsEmpty());
    EXPECT_EQ(two.FindVideoOutput(), 0);
    EXPECT_EQ(two.FindAudioOutput(), -1);
    EXPECT_EQ(two.QueryName(), "two");
    EXPECT_EQ(two.GetOutputPin(0).Filter().Get(), two.Get());
    EXPECT_FALSE(two.Graph().IsEmpty());
}

TEST_F(Wrappers, AttachOfNullLeavesEmptyWrapper) {
    EFilter f = Row("o", "x");
    // A mode other than 3 makes the reset visible, both for a null Attach and for Release below.
    f.SetMode(5);
    EXPECT_EQ(f.Attach(nullptr, builder), 0);
    EXPECT_TRUE(f.IsEmpty());
    EXPECT_EQ(f.GetMode(), 3);
    EFilter g = Row("o", "y");
    g.SetMode(6);
    g.Release();
    EXPECT_EQ(g.GetMode(), 3);
    EXPECT_TRUE(g.IsEmpty());
}

TEST_F(Wrappers, ConnectInsertAndWalkDownstream) {
    EFilter a = Row("o", "a"), b = Row("io", "b"), c = Row("i", "c"), mid = Row("io", "mid");
    EXPECT_EQ(a.ConnectDirect(b, 0, 0, nullptr, FALSE), 1);
    EXPECT_EQ(b.Connect(c, 0, 0, FALSE), 1);
    // The walk goes on to the end of the chain, so a yields c and not its neighbour b.
    EXPECT_EQ(a.DownstreamFilter().Get(), c.Get());
    EXPECT_EQ(mid.InsertBefore(c), 1);
    EXPECT_EQ(b.GetOutputPin(0).ConnectedTo().Filter().Get(), mid.Get());
    EXPECT_EQ(mid.GetOutputPin(0).ConnectedTo().Filter().Get(), c.Get());

    size_t mark = Mark();
    mid.DumpChain();
    // The dump starts at the head of the chain although it is called on mid, which the asterisks
    // mark.
    EXPECT_EQ(LogSince(mark),
              "Chain: \n    a     inputs:0, outputs:1\n    b     inputs:1, outputs:1\n"
              " ** mid **  inputs:1, outputs:1\n    c     inputs:1, outputs:0\n");
}

TEST_F(Wrappers, FailuresTraceOrRaise) {
    EFilter lone = Row("io", "lone"), after = Row("io", "after");
    size_t mark = Mark();
    lone.DumpChain();
    EXPECT_EQ(LogSince(mark), "Chain: \n ** lone **  inputs:1, outputs:1\n");

    // An unconnected downstream input: raised at ConnectedTo.
    EXPECT_THROW(after.InsertBefore(lone), ComException);
    EXPECT_THROW(lone.GetInputPin(0).ConnectedTo(), ComException);
    EXPECT_EQ(lone.GetInputPin(0).IsConnected(), 0);

    // Two outputs cannot connect: traced, 0, not raised.
    EFilter out1 = Row("o", "o1"), out2 = Row("o", "o2");
    mark = Mark();
    EXPECT_EQ(builder.ConnectDirect(out1, out2, 0, 0, nullptr, FALSE), 0);
    EXPECT_NE(LogSince(mark).find(": IGraphBuilder::ConnectDirect\n"), std::string::npos) << LogSince(mark);
    EXPECT_THROW(builder.ConnectDirect(out1, out2, 0, 0, nullptr, TRUE), ComException);

    // A file that does not exist gives an empty source.
    mark = Mark();
    EXPECT_TRUE(builder.AddSourceFilter("C:\\none.avi", FALSE).IsEmpty());
    EXPECT_NE(LogSince(mark).find("EGraphBuilder::AddSourceFilter C:\\none.avi"), std::string::npos);
}

TEST_F(Wrappers, DisconnectBothEnds) {
    EFilter a = Row("o", "a"), b = Row("i", "b");
    ASSERT_EQ(a.ConnectDirect(b, 0, 0, nullptr, FALSE), 1);
    EPin out = a.GetOutputPin(0), in = b.GetInputPin(0);
    // A DirectShow graph disconnects one pin per call, so both ends are handed over and both are
    // checked.
    builder.Disconnect(out, in);
    EXPECT_EQ(out.IsConnected(), 0);
    EXPECT_EQ(in.IsConnected(), 0);
}

TEST_F(Wrappers, GraphCreationAndSystemFilters) {
    EGraphBuilder own;
    ASSERT_EQ(own.CoCreateInstance(TRUE), 1);
    EFilter renderer(own, CLSID_VideoRenderer, TRUE);
    EXPECT_FALSE(renderer.IsEmpty());
    EXPECT_EQ(renderer.GetMode(), 3);
    EXPECT_EQ(renderer.CountInputPins(), 1);
    IMediaControl* control = nullptr;
    EXPECT_EQ(own.QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control), "IMediaControl", TRUE), S_OK);
    control->Release();
    // A class nobody provides.
    EFilter none;
    // The catalogue has a row for this class, as the last test shows, yet creation by class id
    // through the wrapper still fails.
    EXPECT_EQ(none.CoCreateInstance(own, CLSID_Sequencer, FALSE), 0);
    EXPECT_THROW(none.CoCreateInstance(own, CLSID_Sequencer, TRUE), ComException);
    void* unused = nullptr;
    EXPECT_EQ(renderer.QueryInterface(IID_IAsyncReader, &unused, nullptr, TRUE), 0);
}

TEST(FilterCatalogue, NineRowsByName) {
    ASSERT_EQ(g_cTemplates, 9);
    EXPECT_EQ(std::u16string(g_Templates[1].name), u"Zandor Sequencer");
    const FilterTemplate* row = FindFilterTemplate(CLSID_Multiplexor);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::u16string(row->name), u"Zandor Multiplexor");
    EXPECT_EQ(FindFilterTemplate(CLSID_VideoRenderer), nullptr);
    // The rows whose filters exist make them.
    for (REFCLSID clsid : {CLSID_Sequencer, CLSID_CdPlayer}) {
        HRESULT hr = S_OK;
        CUnknown* made = FindFilterTemplate(clsid)->create(nullptr, &hr);
        ASSERT_NE(made, nullptr);
        IBaseFilter* filter = nullptr;
        // A CUnknown starts with no references, so this query takes the first one and the Release
        // below deletes the object.
        ASSERT_EQ(made->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
        CLSID got{};
        filter->GetClassID(&got);
        EXPECT_TRUE(IsEqualGUID(got, clsid));
        filter->Release();
    }
}

}  // namespace
