// The capture graph builder: the output file's multiplexer and writer, and streams from a source's
// pin of a category through an optional intermediate filter into a sink, all in one graph.
#include <deque>
#include <vector>

#include "control.h"
#include "objbase.h"
#include "plat/Com.h"
#include "streams.h"

namespace {

template <class T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p)
            p->Release();
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Every pin of the filter, each counted (the caller releases them).
std::vector<IPin*> PinsOf(IBaseFilter* f) {
    std::vector<IPin*> pins;
    Ref<IEnumPins> e;
    if (FAILED(f->EnumPins(&e)) || !e)
        return pins;
    IPin* pin = nullptr;
    while (e->Next(1, &pin, nullptr) == S_OK)
        pins.push_back(pin);
    return pins;
}

void ReleaseAll(std::vector<IPin*>& pins) {
    for (IPin* p : pins)
        p->Release();
    pins.clear();
}

PIN_DIRECTION DirectionOf(IPin* pin) {
    PIN_DIRECTION d = PINDIR_INPUT;
    pin->QueryDirection(&d);
    return d;
}

bool IsConnected(IPin* pin) {
    Ref<IPin> other;
    return pin->ConnectedTo(&other) == S_OK && other;
}

// A pin without the pin property set has no category and matches only a null one.
bool HasCategory(IPin* pin, const GUID* category) {
    if (!category)
        return true;
    Ref<IKsPropertySet> props;
    if (FAILED(pin->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&props))) || !props)
        return false;
    GUID got{};
    DWORD returned = 0;
    if (FAILED(props->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &got, sizeof got, &returned)) ||
        returned != sizeof got)
        return false;
    return got == *category;
}

// The first pin of the filter in the direction that is free and (for outputs) of the category.
IPin* FreePin(IBaseFilter* f, PIN_DIRECTION dir, const GUID* category) {
    auto pins = PinsOf(f);
    IPin* found = nullptr;
    for (IPin* p : pins)
        if (!found && DirectionOf(p) == dir && !IsConnected(p) && (dir == PINDIR_INPUT || HasCategory(p, category))) {
            found = p;
            found->AddRef();
        }
    ReleaseAll(pins);
    return found;
}

IBaseFilter* OwnerOf(IPin* pin) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info)))
        return nullptr;
    return info.pFilter;  // counted
}

class CaptureGraphBuilder final : public CUnknown, public ICaptureGraphBuilder {
public:
    DECLARE_IUNKNOWN
    explicit CaptureGraphBuilder(LPUNKNOWN outer) : CUnknown("Capture graph builder", outer) {}
    ~CaptureGraphBuilder() override {
        if (m_graph)
            m_graph->Release();
    }
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
        auto* b = new (std::nothrow) CaptureGraphBuilder(outer);
        if (!b && phr)
            *phr = E_OUTOFMEMORY;
        return b;
    }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_ICaptureGraphBuilder)
            return GetInterface(static_cast<ICaptureGraphBuilder*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP SetFiltergraph(IGraphBuilder* graph) override {
        if (!graph)
            return E_POINTER;
        if (m_graph)
            return E_UNEXPECTED;  // a builder serves one graph
        m_graph = graph;
        m_graph->AddRef();
        return S_OK;
    }
    STDMETHODIMP GetFiltergraph(IGraphBuilder** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        HRESULT hr = EnsureGraph();
        if (FAILED(hr))
            return hr;
        *out = m_graph;
        m_graph->AddRef();
        return S_OK;
    }

    STDMETHODIMP SetOutputFileName(const GUID* type, LPCOLESTR file, IBaseFilter** mux, IFileSinkFilter** sink) override {
        if (!type || !file || !mux)
            return E_POINTER;
        *mux = nullptr;
        if (sink)
            *sink = nullptr;
        if (*type != MEDIASUBTYPE_Avi)
            return E_INVALIDARG;
        HRESULT hr = EnsureGraph();
        if (FAILED(hr))
            return hr;
        Ref<IBaseFilter> m, w;
        Ref<IFileSinkFilter> s;
        hr = CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&m));
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&w));
        if (SUCCEEDED(hr))
            hr = w->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&s));
        if (SUCCEEDED(hr))
            hr = s->SetFileName(file, nullptr);
        if (FAILED(hr))
            return hr;
        // Nothing of a failed call stays in the graph.
        bool muxAdded = false, writerAdded = false;
        hr = m_graph->AddFilter(m.p, u"Mux");
        muxAdded = SUCCEEDED(hr);
        if (SUCCEEDED(hr)) {
            hr = m_graph->AddFilter(w.p, u"File Writer");
            writerAdded = SUCCEEDED(hr);
        }
        if (SUCCEEDED(hr)) {
            Ref<IPin> out, in;
            out.p = FreePin(m.p, PINDIR_OUTPUT, nullptr);
            in.p = FreePin(w.p, PINDIR_INPUT, nullptr);
            hr = out && in ? m_graph->ConnectDirect(out.p, in.p, nullptr) : VFW_E_NOT_FOUND;
        }
        if (FAILED(hr)) {
            if (writerAdded)
                m_graph->RemoveFilter(w.p);
            if (muxAdded)
                m_graph->RemoveFilter(m.p);
            return hr;
        }
        *mux = m.p;
        m.p = nullptr;
        if (sink) {
            *sink = s.p;
            s.p = nullptr;
        }
        return S_OK;
    }

    // Breadth first: the filter, its pins (of the category), then the filters and pins downstream
    // of its outputs; so a compressor's own interfaces win over the multiplexer's.
    STDMETHODIMP FindInterface(const GUID* category, IBaseFilter* filter, REFIID riid, void** out) override {
        if (!filter || !out)
            return E_POINTER;
        *out = nullptr;
        if (!category && SUCCEEDED(filter->QueryInterface(riid, out)) && *out)
            return S_OK;
        std::deque<IBaseFilter*> queue;
        std::vector<IBaseFilter*> seen{filter};
        filter->AddRef();
        queue.push_back(filter);
        HRESULT result = E_NOINTERFACE;
        bool first = true;
        while (!queue.empty()) {
            IBaseFilter* f = queue.front();
            queue.pop_front();
            if (!first && result != S_OK && SUCCEEDED(f->QueryInterface(riid, out)) && *out)
                result = S_OK;
            auto pins = PinsOf(f);
            for (IPin* p : pins) {
                if (result == S_OK)
                    break;
                if (first && (DirectionOf(p) != PINDIR_OUTPUT || !HasCategory(p, category))) {
                    if (!category && SUCCEEDED(p->QueryInterface(riid, out)) && *out)
                        result = S_OK;
                    continue;
                }
                if (SUCCEEDED(p->QueryInterface(riid, out)) && *out) {
                    result = S_OK;
                    break;
                }
                Ref<IPin> next;
                if (DirectionOf(p) == PINDIR_OUTPUT && p->ConnectedTo(&next) == S_OK && next) {
                    if (SUCCEEDED(next->QueryInterface(riid, out)) && *out) {
                        result = S_OK;
                        break;
                    }
                    if (IBaseFilter* down = OwnerOf(next.p)) {
                        bool known = false;
                        for (IBaseFilter* s : seen)
                            known |= s == down;
                        if (known) {
                            down->Release();
                        } else {
                            seen.push_back(down);
                            queue.push_back(down);
                        }
                    }
                }
            }
            ReleaseAll(pins);
            f->Release();
            first = false;
        }
        for (IBaseFilter* f : queue)
            f->Release();
        if (category && result != S_OK && SUCCEEDED(filter->QueryInterface(riid, out)) && *out)
            result = S_OK;  // a device's own interfaces serve every one of its pins
        return result;
    }

    STDMETHODIMP RenderStream(const GUID* category, IUnknown* source, IBaseFilter* intermediate, IBaseFilter* sink) override {
        if (!source)
            return E_POINTER;
        if (!m_graph)
            return E_UNEXPECTED;
        Ref<IPin> out;
        Ref<IBaseFilter> sourceFilter;
        if (SUCCEEDED(source->QueryInterface(IID_IPin, reinterpret_cast<void**>(&out))) && out) {
            if (DirectionOf(out.p) != PINDIR_OUTPUT || IsConnected(out.p))
                return E_INVALIDARG;
        } else if (SUCCEEDED(source->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&sourceFilter))) && sourceFilter) {
            out.p = FreePin(sourceFilter.p, PINDIR_OUTPUT, category);
            if (!out)
                return E_FAIL;
        } else {
            return E_NOINTERFACE;
        }
        if (intermediate) {
            Ref<IPin> in;
            in.p = FreePin(intermediate, PINDIR_INPUT, nullptr);
            if (!in)
                return E_FAIL;
            HRESULT hr = m_graph->Connect(out.p, in.p);
            if (FAILED(hr))
                return hr;
            out.p->Release();
            out.p = FreePin(intermediate, PINDIR_OUTPUT, nullptr);
            if (!out)
                return E_FAIL;
        }
        if (!sink)
            return m_graph->Render(out.p);
        Ref<IPin> in;
        in.p = FreePin(sink, PINDIR_INPUT, nullptr);
        if (!in)
            return E_FAIL;
        return m_graph->Connect(out.p, in.p);
    }

    // A null filter stands for every filter of the graph.
    STDMETHODIMP ControlStream(const GUID* category, IBaseFilter* filter, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                               WORD startCookie, WORD stopCookie) override {
        std::vector<IBaseFilter*> filters;
        if (filter) {
            filter->AddRef();
            filters.push_back(filter);
        } else {
            if (!m_graph)
                return E_UNEXPECTED;
            Ref<IEnumFilters> e;
            if (FAILED(m_graph->EnumFilters(&e)) || !e)
                return E_FAIL;
            IBaseFilter* f = nullptr;
            while (e->Next(1, &f, nullptr) == S_OK)
                filters.push_back(f);
        }
        HRESULT result = E_NOINTERFACE;
        for (IBaseFilter* f : filters) {
            auto pins = PinsOf(f);
            for (IPin* p : pins) {
                if (DirectionOf(p) != PINDIR_OUTPUT || !HasCategory(p, category))
                    continue;
                Ref<IAMStreamControl> control;
                if (FAILED(p->QueryInterface(IID_IAMStreamControl, reinterpret_cast<void**>(&control))) || !control)
                    continue;
                HRESULT hr = control->StartAt(start, startCookie);
                if (SUCCEEDED(hr))
                    hr = control->StopAt(stop, FALSE, stopCookie);
                if (FAILED(hr))
                    result = hr;
                else if (result == E_NOINTERFACE)
                    result = S_OK;
            }
            ReleaseAll(pins);
            f->Release();
        }
        return result;
    }

private:
    HRESULT EnsureGraph() {
        if (m_graph)
            return S_OK;
        return CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&m_graph));
    }

    IGraphBuilder* m_graph = nullptr;
};

plat::com::ClassRegistration g_captureGraphBuilderClass(CLSID_CaptureGraphBuilder, &CaptureGraphBuilder::CreateInstance);

}  // namespace
