/*
 * Wraps the DirectShow graph, filter and pin interfaces so that callers handle counted values
 * instead of raw pointers. A checked platform result goes through CheckHResult, whose nonzero
 * answer means failure and which raises when its last argument is TRUE; calls on an empty wrapper
 * usually take the same path with E_POINTER. Pins are found by enumerating a filter afresh and are
 * then handed to the graph wrapper, which joins them. A filter reaches its graph through Graph(),
 * so its joining and rendering methods need it to have been added to one first.
 */
#include "media/EFilter.h"

#include <vector>

#include "media/MediaTypes.h"
#include "media/WrapperUtil.h"
#include "dshow/CMediaType.h"
#include "objbase.h"
#include "shell/MessageLog.h"
#include "uuids.h"
#include "winnls.h"

// A null text and a failed conversion both give an empty string, so a caller that must pass null
// on has to test its own argument, as AddFilter does.
std::u16string ToWide(const char* text) {
    std::u16string wide;
    if (!text)
        return wide;
    // Length -1 makes the count include the terminating zero: "abc" counts 4, the buffer is sized
    // to 4 for the second call, and the last resize cuts it back to 3.
    int count = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (count <= 0)
        return wide;
    wide.resize(static_cast<size_t>(count));
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), count);
    wide.resize(static_cast<size_t>(count - 1));
    return wide;
}

// Works in the same two passes as ToWide. Characters that the ANSI code page lacks may come out as
// a substitute, so a round trip need not give back the same name.
std::string FromWide(const WCHAR* text) {
    std::string narrow;
    if (!text)
        return narrow;
    int count = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (count <= 0)
        return narrow;
    narrow.resize(static_cast<size_t>(count));
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), count, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(count - 1));
    return narrow;
}

namespace {

using wrapper_util::Drop;
using wrapper_util::Share;

}  // namespace

// ---- EGraphBuilder ---------------------------------------------------------------------------

EGraphBuilder::EGraphBuilder(IGraphBuilder* graph) { Share(m_pGraph, graph); }

EGraphBuilder& EGraphBuilder::operator=(const EGraphBuilder& other) {
    Share(m_pGraph, other.m_pGraph);
    return *this;
}

void EGraphBuilder::Release() { Drop(m_pGraph); }

// The held graph is given up before the new one is made, so a failure leaves the wrapper empty
// rather than on the old graph.
int EGraphBuilder::CoCreateInstance(BOOL shouldThrow) {
    Release();
    HRESULT hr = ::CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                    reinterpret_cast<void**>(&m_pGraph));
    if (CheckHResult(hr, "EGraphBuilder::CoCreateInstance", shouldThrow)) {
        m_pGraph = nullptr;
        return 0;
    }
    return 1;
}

// Unlike the EFilter version this returns the HRESULT itself and checks it even without a text;
// the text only completes the message.
HRESULT EGraphBuilder::QueryInterface(REFIID iid, void** out, const char* text, BOOL shouldThrow) {
    *out = nullptr;
    HRESULT hr = m_pGraph ? m_pGraph->QueryInterface(iid, out) : E_POINTER;
    std::string call = std::string("QI ") + (text ? text : "");
    CheckHResult(hr, call.c_str(), shouldThrow);
    return hr;
}

void EGraphBuilder::AddFilter(EFilter& filter, const char* name) {
    std::u16string wide = ToWide(name);
    // The null is passed on explicitly because ToWide has turned it into an empty string, which
    // would be a name and not a request to make one up.
    HRESULT hr = m_pGraph ? m_pGraph->AddFilter(filter.Get(), name ? wide.c_str() : nullptr) : E_POINTER;
    CheckHResult(hr, "EGraphBuilder::AddFilter", TRUE);
}

EFilter EGraphBuilder::AddSourceFilter(const char* fileName, BOOL shouldThrow) {
    std::u16string wide = ToWide(fileName);
    IBaseFilter* source = nullptr;
    // The path serves twice, as the file to open and as the filter's name in the graph.
    HRESULT hr = m_pGraph ? m_pGraph->AddSourceFilter(wide.c_str(), wide.c_str(), &source) : E_POINTER;
    std::string call = std::string("EGraphBuilder::AddSourceFilter ") + (fileName ? fileName : "");
    if (CheckHResult(hr, call.c_str(), shouldThrow))
        return EFilter();
    EFilter result(source);
    // The wrapper has taken its own reference, so the one handed out by the graph is given back
    // here.
    source->Release();
    return result;
}

int EGraphBuilder::Render(EPin& pin, BOOL shouldThrow) {
    HRESULT hr = m_pGraph ? m_pGraph->Render(pin.Get()) : E_POINTER;
    return CheckHResult(hr, "IGraphBuilder::Render", shouldThrow) ? 0 : 1;
}

void EGraphBuilder::Disconnect(EPin& first, EPin& second) {
    // The partner itself is not needed: the call raises when first is not connected, before either
    // side has been touched.
    first.ConnectedTo();
    HRESULT hr = m_pGraph ? m_pGraph->Disconnect(second.Get()) : E_POINTER;
    CheckHResult(hr, "IGraphBuilder::Disconnect", TRUE);
    // IGraphBuilder::Disconnect breaks only the side of the pin it is given, so a full separation
    // takes one call for each pin. An empty graph has already raised at the check above.
    hr = m_pGraph->Disconnect(first.Get());
    CheckHResult(hr, "IGraphBuilder::Disconnect", TRUE);
}

// An index without a pin yields an empty EPin, which ConnectPinsDirect turns into an ordinary
// E_POINTER failure. A null type leaves the choice of format to the two pins.
int EGraphBuilder::ConnectDirect(EFilter& from, EFilter& to, int outputIndex, int inputIndex,
                                 const AM_MEDIA_TYPE* type, BOOL shouldThrow) {
    EPin out = from.GetOutputPin(outputIndex);
    EPin in = to.GetInputPin(inputIndex);
    return ConnectPinsDirect(out, in, type, shouldThrow);
}

int EGraphBuilder::ConnectPinsDirect(EPin& out, EPin& in, const AM_MEDIA_TYPE* type, BOOL shouldThrow) {
    HRESULT hr = m_pGraph && out.Get() && in.Get() ? m_pGraph->ConnectDirect(out.Get(), in.Get(), type) : E_POINTER;
    return CheckHResult(hr, "IGraphBuilder::ConnectDirect", shouldThrow) ? 0 : 1;
}

int EGraphBuilder::Connect(EFilter& from, EFilter& to, int outputIndex, int inputIndex, BOOL shouldThrow) {
    EPin out = from.GetOutputPin(outputIndex);
    EPin in = to.GetInputPin(inputIndex);
    return ConnectPins(out, in, shouldThrow);
}

// In contrast to ConnectPinsDirect, the graph may put further filters, such as decoders, between
// the two pins to make the connection work.
int EGraphBuilder::ConnectPins(EPin& out, EPin& in, BOOL shouldThrow) {
    HRESULT hr = m_pGraph && out.Get() && in.Get() ? m_pGraph->Connect(out.Get(), in.Get()) : E_POINTER;
    return CheckHResult(hr, "IGraphBuilder::Connect", shouldThrow) ? 0 : 1;
}

// Never raises for a failed rendering: the result is 0 and the caller decides.
int EGraphBuilder::RenderFile(const char* fileName) {
    std::u16string wide = ToWide(fileName);
    HRESULT hr = m_pGraph ? m_pGraph->RenderFile(wide.c_str(), nullptr) : E_POINTER;
    return CheckHResult(hr, "_graph_builder->RenderFile", FALSE) ? 0 : 1;
}

// ---- EPin ------------------------------------------------------------------------------------

EPin::EPin(IPin* pin) { Share(m_pPin, pin); }

EPin& EPin::operator=(const EPin& other) {
    Share(m_pPin, other.m_pPin);
    return *this;
}

EPin::~EPin() { Drop(m_pPin); }

int EPin::QueryDirection() {
    PIN_DIRECTION direction = PINDIR_INPUT;
    HRESULT hr = m_pPin ? m_pPin->QueryDirection(&direction) : E_POINTER;
    CheckHResult(hr, "QueryDirection", TRUE);
    return direction == PINDIR_OUTPUT ? 1 : 0;
}

// QueryPinInfo hands out the owner with a reference, which is released once the returned wrapper
// holds its own.
EFilter EPin::Filter() {
    PIN_INFO info = {};
    HRESULT hr = m_pPin ? m_pPin->QueryPinInfo(&info) : E_POINTER;
    CheckHResult(hr, "QueryPinInfo", TRUE);
    if (!info.pFilter)
        return EFilter();
    EFilter owner(info.pFilter);
    info.pFilter->Release();
    return owner;
}

// Asks the pin directly, without CheckHResult, because an unconnected pin answers with a failure
// code that is a normal result here. Chain walks call this before ConnectedTo, which would raise.
int EPin::IsConnected() {
    IPin* partner = nullptr;
    if (!m_pPin || FAILED(m_pPin->ConnectedTo(&partner)) || !partner)
        return 0;
    partner->Release();
    return 1;
}

EPin EPin::ConnectedTo() {
    IPin* partner = nullptr;
    HRESULT hr = m_pPin ? m_pPin->ConnectedTo(&partner) : E_POINTER;
    CheckHResult(hr, "ConnectedTo", TRUE);
    EPin result(partner);
    if (partner)
        partner->Release();
    return result;
}

// Looks through the types the pin offers, not the type it is connected with, and stops at the
// first whose major type matches.
int EPin::HasMediaType(const GUID& majorType) {
    IEnumMediaTypes* types = nullptr;
    HRESULT hr = m_pPin ? m_pPin->EnumMediaTypes(&types) : E_POINTER;
    CheckHResult(hr, "EnumMediaTypes", TRUE);
    int found = 0;
    for (;;) {
        AM_MEDIA_TYPE* type = nullptr;
        ULONG fetched = 0;
        hr = types->Next(1, &type, &fetched);
        try {
            // The enumerator is a raw counted pointer, so it must be released before the exception
            // leaves. The end of the list is S_FALSE, a success code, and is handled by the test
            // below.
            CheckHResult(hr, "EnumMediaTypes->Next()", TRUE);
        } catch (...) {
            types->Release();
            throw;
        }
        if (hr != S_OK || fetched == 0 || !type)
            break;
        // The comparison comes first because DeleteMediaType frees the structure together with its
        // format block.
        BOOL match = IsEqualGUID(type->majortype, majorType);
        DeleteMediaType(type);
        if (match) {
            found = 1;
            break;
        }
    }
    types->Release();
    return found;
}

int EPin::IsVideo() { return HasMediaType(MEDIATYPE_Video); }
int EPin::IsAudio() { return HasMediaType(MEDIATYPE_Audio); }

// ---- EFilter ---------------------------------------------------------------------------------

EFilter::EFilter(IBaseFilter* filter) { Share(m_pFilter, filter); }

// During this constructor the object is still a plain EFilter, so FilterName() gives null even for
// a derived class and the graph makes up the name.
EFilter::EFilter(EGraphBuilder& graph, REFCLSID clsid, BOOL shouldThrow) {
    CoCreateInstance(graph, clsid, shouldThrow);
}

EFilter::~EFilter() { ReleaseFilter(); }

EFilter& EFilter::operator=(const EFilter& other) {
    Share(m_pFilter, other.m_pFilter);
    return *this;
}

// Also drops the remembered graph, since the next filter held may belong to another one. Not
// virtual, so the destructor and the re-creating methods can use it without running a derived
// Release.
void EFilter::ReleaseFilter() {
    Drop(m_pFilter);
    Drop(m_pGraph);
}

void EFilter::Release() {
    ReleaseFilter();
    m_nMode = 3;
}

int EFilter::Attach(IBaseFilter* filter, EGraphBuilder& graph) {
    ReleaseFilter();
    m_nMode = 3;
    if (!filter)
        return 0;
    // The filter must be held before AddFilter, which reads it back through Get().
    Share(m_pFilter, filter);
    graph.AddFilter(*this, FilterName());
    return 1;
}

int EFilter::CoCreateInstance(EGraphBuilder& graph, REFCLSID clsid, BOOL shouldThrow) {
    ReleaseFilter();
    m_nMode = 3;
    IBaseFilter* filter = nullptr;
    HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    reinterpret_cast<void**>(&filter));
    if (CheckHResult(hr, "EFilter::CoCreateInstance", shouldThrow) || !filter)
        return 0;
    // Takes over the reference made by CoCreateInstance, so there is no Share and no Release. A
    // failure to add the filter to the graph is raised whatever shouldThrow says.
    m_pFilter = filter;
    graph.AddFilter(*this, FilterName());
    return 1;
}

// Without a text a failure is silent and shouldThrow has no effect, which suits a mere probe for
// an interface.
int EFilter::QueryInterface(REFIID iid, void** out, const char* text, BOOL shouldThrow) {
    *out = nullptr;
    HRESULT hr = m_pFilter ? m_pFilter->QueryInterface(iid, out) : E_POINTER;
    if (SUCCEEDED(hr))
        return 1;
    if (text) {
        std::string call = std::string("QI ") + text;
        CheckHResult(hr, call.c_str(), shouldThrow);
    }
    return 0;
}

namespace {

// Every pin of the filter in enumeration order, each counted.
std::vector<EPin> AllPins(IBaseFilter* filter) {
    std::vector<EPin> pins;
    IEnumPins* pinList = nullptr;
    HRESULT hr = filter ? filter->EnumPins(&pinList) : E_POINTER;
    CheckHResult(hr, "EnumPins", TRUE);
    for (;;) {
        IPin* pin = nullptr;
        ULONG fetched = 0;
        hr = pinList->Next(1, &pin, &fetched);
        // The enumerator is released before the check raises, since nothing else would free it.
        if (FAILED(hr)) {
            pinList->Release();
            CheckHResult(hr, "EnumPins->Next()", TRUE);
        }
        if (hr != S_OK || fetched == 0 || !pin)
            break;
        // The stored EPin takes its own reference, so the one from Next is given back at once.
        pins.emplace_back(pin);
        pin->Release();
    }
    pinList->Release();
    return pins;
}

}  // namespace

// Raises for an empty wrapper, because AllPins checks the null filter; GetPin returns an empty pin
// instead.
int EFilter::CountPins(int direction) {
    int count = 0;
    for (EPin& pin : AllPins(m_pFilter))
        if (pin.QueryDirection() == direction)
            count++;
    return count;
}

EPin EFilter::GetPin(int direction, int index) {
    if (!m_pFilter || index < 0)
        return EPin();
    int seen = 0;
    for (EPin& pin : AllPins(m_pFilter)) {
        if (pin.QueryDirection() != direction)
            continue;
        // Only pins of the wanted direction advance the count. With pins in, out, out and a
        // request for output 1, the first output compares 0 and the second compares 1 and is
        // returned.
        if (seen++ == index)
            return pin;
    }
    return EPin();
}

// The index counts output pins only, so it can go straight to GetOutputPin or Connect: outputs
// audio, video give 1.
int EFilter::FindVideoOutput() {
    int index = 0;
    for (EPin& pin : AllPins(m_pFilter)) {
        if (pin.QueryDirection() != 1)
            continue;
        if (pin.IsVideo())
            return index;
        index++;
    }
    return -1;
}

int EFilter::FindAudioOutput() {
    int index = 0;
    for (EPin& pin : AllPins(m_pFilter)) {
        if (pin.QueryDirection() != 1)
            continue;
        if (pin.IsAudio())
            return index;
        index++;
    }
    return -1;
}

std::string EFilter::QueryName() {
    FILTER_INFO info = {};
    HRESULT hr = m_pFilter ? m_pFilter->QueryFilterInfo(&info) : E_POINTER;
    CheckHResult(hr, "EFilter::QueryName", TRUE);
    // QueryFilterInfo hands out the graph with a reference, which must be released even though
    // only the name is wanted.
    if (info.pGraph)
        info.pGraph->Release();
    return FromWide(info.achName);
}

// A filter in no graph gives an empty wrapper and nothing is remembered, so a later call asks
// again.
EGraphBuilder EFilter::Graph() {
    if (!m_pGraph) {
        FILTER_INFO info = {};
        HRESULT hr = m_pFilter ? m_pFilter->QueryFilterInfo(&info) : E_POINTER;
        CheckHResult(hr, "EFilter::Graph", TRUE);
        if (!info.pGraph)
            return EGraphBuilder();
        IGraphBuilder* builder = nullptr;
        hr = info.pGraph->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(&builder));
        info.pGraph->Release();
        CheckHResult(hr, "QI IGraphBuilder", TRUE);
        // The reference from QueryInterface stays with the member until ReleaseFilter; the
        // returned wrapper takes one of its own.
        m_pGraph = builder;
    }
    return EGraphBuilder(m_pGraph);
}

int EFilter::ConnectDirect(EFilter& to, int outputIndex, int inputIndex, const AM_MEDIA_TYPE* type,
                           BOOL shouldThrow) {
    return Graph().ConnectDirect(*this, to, outputIndex, inputIndex, type, shouldThrow);
}

int EFilter::Connect(EFilter& to, int outputIndex, int inputIndex, BOOL shouldThrow) {
    return Graph().Connect(*this, to, outputIndex, inputIndex, shouldThrow);
}

int EFilter::Render(int outputIndex, BOOL shouldThrow) {
    EPin out = GetOutputPin(outputIndex);
    return Graph().Render(out, shouldThrow);
}

// Raises when this wrapper is empty, since the pins are counted first. A filter without outputs,
// or with output 0 unconnected, is the end.
EFilter EFilter::DownstreamFilter() {
    EFilter current(m_pFilter);
    for (;;) {
        if (current.CountOutputPins() == 0)
            return current;
        EPin out = current.GetOutputPin(0);
        if (!out.IsConnected())
            return current;
        EFilter next = out.ConnectedTo().Filter();
        if (next.IsEmpty())
            return current;
        current = next;
    }
}

int EFilter::InsertBefore(EFilter& downstream) {
    EPin in = downstream.GetInputPin(0);
    // The feeding pin has to be read before the link is cut, as a disconnected pin no longer knows
    // its partner. It raises when downstream's input 0 is unconnected.
    EPin upstream = in.ConnectedTo();
    EGraphBuilder graph = Graph();
    graph.Disconnect(in, upstream);
    EFilter feeder = upstream.Filter();
    // Both joins use pin 0 on either side and are tried regardless of each other. The old link is
    // already cut, so a result of 0 does not mean the chain is as before.
    int first = graph.ConnectDirect(feeder, *this, 0, 0, nullptr, FALSE);
    int second = graph.ConnectDirect(*this, downstream, 0, 0, nullptr, FALSE);
    return first && second ? 1 : 0;
}

void EFilter::DumpChain() {
    // Upstream to the first filter, remembering through which output each step came.
    std::vector<int> outputs;
    EFilter first(m_pFilter);
    for (;;) {
        if (first.CountInputPins() == 0)
            break;
        EPin in = first.GetInputPin(0);
        if (!in.IsConnected())
            break;
        EPin partner = in.ConnectedTo();
        EFilter upstream = partner.Filter();
        int count = upstream.CountOutputPins();
        int found = -1;
        // Finds the output's index by comparing pin pointers, because the way down addresses
        // outputs by index.
        for (int i = 0; i < count && found < 0; i++)
            if (upstream.GetOutputPin(i).Get() == partner.Get())
                found = i;
        if (found < 0) {
            LogMessage("Chain: oops\n");
            return;
        }
        outputs.push_back(found);
        first = upstream;
    }
    LogMessage("Chain: \n");
    EFilter current = first;
    for (;;) {
        const char* marker = current.Get() == m_pFilter ? " ** " : "    ";
        int outputCount = current.CountOutputPins();
        LogMessage("%s%s%s inputs:%d, outputs:%d\n", marker, current.QueryName().c_str(), marker,
                   current.CountInputPins(), outputCount);
        if (outputCount == 0)
            break;
        int index = 0;
        // The last index pushed belongs to the topmost filter, so they are taken from the back. If
        // A's output 1 feeds B and B's output 0 feeds this filter, 0 then 1 were pushed; A takes 1
        // and B takes 0. From this filter on the list is empty and output 0 is followed.
        if (!outputs.empty()) {
            index = outputs.back();
            outputs.pop_back();
        }
        EPin out = current.GetOutputPin(index);
        if (!out.IsConnected())
            break;
        current = out.ConnectedTo().Filter();
    }
}
