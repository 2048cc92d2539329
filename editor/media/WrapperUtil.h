// Small helpers the filter wrappers share: holding counted interface pointers, asking a filter
// for an interface, and making one of the program's own filters and attaching it to a graph.
#pragma once
#include "media/EFilter.h"
#include "model/RefPtr.h"

namespace wrapper_util {

// Holds value in field (a new reference) and lets go of what field held.
template <class T>
void Share(T*& field, T* value) {
    if (value)
        value->AddRef();
    T* old = field;
    field = value;
    if (old)
        old->Release();
}

// Empties field, letting go of what it held.
template <class T>
void Drop(T*& field) {
    T* old = field;
    field = nullptr;
    if (old)
        old->Release();
}

template <class T>
void Drop(RefPtr<T>& field) {
    field = nullptr;
}

// Asks the wrapper's filter for an interface and holds it in field (emptied when there is none);
// 1 when found.
template <class T>
int QueryInto(EFilter& wrapper, REFIID iid, RefPtr<T>& field, const char* text, BOOL shouldThrow) {
    T* found = nullptr;
    int result = wrapper.QueryInterface(iid, reinterpret_cast<void**>(&found), text, shouldThrow);
    field = found;
    if (found)
        found->Release();
    return result;
}

// Makes a filter of type F and attaches it to the graph through the wrapper; 1 when attached.
template <class F>
int CreateOwn(EFilter& wrapper, EGraphBuilder& graph) {
    HRESULT hr = S_OK;
    auto* filter = new F(nullptr, &hr);
    filter->AddRef();
    int attached = SUCCEEDED(hr) ? wrapper.Attach(filter, graph) : 0;
    filter->Release();
    return attached;
}

// Makes a filter of type F, attaches it through the wrapper and holds the interface iid of it in
// field (a missing interface is raised, traced as "QI " and text); 1 when attached.
template <class F, class T>
int CreateOwn(EFilter& wrapper, EGraphBuilder& graph, REFIID iid, RefPtr<T>& field, const char* text) {
    if (!CreateOwn<F>(wrapper, graph))
        return 0;
    QueryInto(wrapper, iid, field, text, TRUE);
    return 1;
}

}  // namespace wrapper_util
