// Value wrappers of the media graph: the graph builder, one filter and one pin. Each holds one
// counted interface pointer and checks every platform call with CheckHResult. EFilter is also the
// base of one wrapper per filter kind; its virtual operations let the player load clips into a
// filter without knowing its kind.
#pragma once
#include <windows.h>

#include <string>

#include "strmif.h"

class ClipList;
class EFilter;
class EPin;
class VolumeList;

class EGraphBuilder {
public:
    EGraphBuilder() = default;
    // Takes a reference.
    explicit EGraphBuilder(IGraphBuilder* graph);
    EGraphBuilder(const EGraphBuilder& other) : EGraphBuilder(other.m_pGraph) {}
    EGraphBuilder& operator=(const EGraphBuilder& other);
    ~EGraphBuilder() { Release(); }

    // Makes a new filter graph in place of the held one; 1 on success.
    int CoCreateInstance(BOOL shouldThrow);
    void Release();
    HRESULT QueryInterface(REFIID iid, void** out, const char* text, BOOL shouldThrow);
    // Adds the filter under the name (null: the graph makes one up); a failure is raised.
    void AddFilter(EFilter& filter, const char* name);
    // The source filter of a file (empty on failure).
    EFilter AddSourceFilter(const char* fileName, BOOL shouldThrow);
    int Render(EPin& pin, BOOL shouldThrow);
    // Disconnects second, then first; first must be connected.
    void Disconnect(EPin& first, EPin& second);
    int ConnectDirect(EFilter& from, EFilter& to, int outputIndex, int inputIndex, const AM_MEDIA_TYPE* type,
                      BOOL shouldThrow);
    int ConnectPinsDirect(EPin& out, EPin& in, const AM_MEDIA_TYPE* type, BOOL shouldThrow);
    int Connect(EFilter& from, EFilter& to, int outputIndex, int inputIndex, BOOL shouldThrow);
    int ConnectPins(EPin& out, EPin& in, BOOL shouldThrow);
    int RenderFile(const char* fileName);

    IGraphBuilder* Get() const { return m_pGraph; }
    BOOL IsEmpty() const { return m_pGraph == nullptr; }

private:
    IGraphBuilder* m_pGraph = nullptr;
};

class EPin {
public:
    EPin() = default;
    // Takes a reference.
    explicit EPin(IPin* pin);
    EPin(const EPin& other) : EPin(other.m_pPin) {}
    EPin& operator=(const EPin& other);
    ~EPin();

    // 0 input, 1 output.
    int QueryDirection();
    // The owning filter (empty when the pin has none).
    EFilter Filter();
    int IsConnected();
    // The partner pin; raised when not connected.
    EPin ConnectedTo();
    int HasMediaType(const GUID& majorType);
    int IsVideo();
    int IsAudio();

    IPin* Get() const { return m_pPin; }
    BOOL IsEmpty() const { return m_pPin == nullptr; }

private:
    IPin* m_pPin = nullptr;
};

class EFilter {
public:
    EFilter() = default;
    // Takes a reference to a bare filter.
    explicit EFilter(IBaseFilter* filter);
    // Creates a filter of the class and adds it to the graph.
    EFilter(EGraphBuilder& graph, REFCLSID clsid, BOOL shouldThrow);
    EFilter(const EFilter& other) : EFilter(other.m_pFilter) {}
    virtual ~EFilter();
    // Takes the other's filter; the graph and the mode are not copied.
    EFilter& operator=(const EFilter& other);

    // Holds the filter and adds it to the graph under FilterName(); 0 for a null filter.
    virtual int Attach(IBaseFilter* filter, EGraphBuilder& graph);
    // The name in the graph; null lets the graph make one up.
    virtual const char* FilterName() { return nullptr; }
    virtual void Release();
    virtual void LoadClips(ClipList*) {}
    virtual void SetVolumeList(VolumeList*, int /*track*/) {}
    virtual void InitialSeek() {}

    int CoCreateInstance(EGraphBuilder& graph, REFCLSID clsid, BOOL shouldThrow);
    int QueryInterface(REFIID iid, void** out, const char* text, BOOL shouldThrow);
    // 0 input, 1 output.
    int CountPins(int direction);
    int CountInputPins() { return CountPins(0); }
    int CountOutputPins() { return CountPins(1); }
    // The index-th pin of the direction in enumeration order; empty when there is none.
    EPin GetPin(int direction, int index);
    EPin GetInputPin(int index) { return GetPin(0, index); }
    EPin GetOutputPin(int index) { return GetPin(1, index); }
    // Index of the first output pin offering video (audio), -1 when none.
    int FindVideoOutput();
    int FindAudioOutput();
    std::string QueryName();
    // The graph the filter is in (empty when in none), found once and kept.
    EGraphBuilder Graph();
    int ConnectDirect(EFilter& to, int outputIndex, int inputIndex, const AM_MEDIA_TYPE* type, BOOL shouldThrow);
    int Connect(EFilter& to, int outputIndex, int inputIndex, BOOL shouldThrow);
    int Render(int outputIndex, BOOL shouldThrow);
    // The last filter reached along output pin 0.
    EFilter DownstreamFilter();
    // Puts this filter between downstream and the filter feeding it; 1 when both joins succeed.
    int InsertBefore(EFilter& downstream);
    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }
    // Traces the chain this filter belongs to.
    void DumpChain();

    IBaseFilter* Get() const { return m_pFilter; }
    BOOL IsEmpty() const { return m_pFilter == nullptr; }

protected:
    void ReleaseFilter();

    IBaseFilter* m_pFilter = nullptr;
    IGraphBuilder* m_pGraph = nullptr;
    int m_nMode = 3;
};

// The name as the media graph takes it (null stays null).
std::u16string ToWide(const char* text);
std::string FromWide(const WCHAR* text);
