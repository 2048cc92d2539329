// The reference-counted, aggregatable object base of the system's own component objects (filters,
// position objects, pass-throughs).
//
// An object derives from CUnknown and from the interfaces it offers. Its IUnknown methods
// (DECLARE_IUNKNOWN) go to its owner: the outer object when it is aggregated, otherwise its own
// non-delegating unknown. NonDelegatingQueryInterface answers the object's own interfaces and hands
// everything else to its base; CUnknown answers IID_IUnknown with the non-delegating unknown, so an
// outer object that holds that pointer controls the inner object's life, and the inner object's
// interfaces all report the outer object as their identity.
//
//     class Gain : public CUnknown, public IGain {
//     public:
//         DECLARE_IUNKNOWN
//         Gain(IUnknown* outer) : CUnknown("Gain", outer) {}
//         STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
//             if (riid == IID_IGain)
//                 return GetInterface(static_cast<IGain*>(this), ppv);
//             return CUnknown::NonDelegatingQueryInterface(riid, ppv);
//         }
//     };
#pragma once
#include <atomic>

#include "objbase.h"

struct INonDelegatingUnknown {
    STDMETHOD(NonDelegatingQueryInterface)(REFIID riid, LPVOID* ppv) = 0;
    STDMETHOD_(ULONG, NonDelegatingAddRef)() = 0;
    STDMETHOD_(ULONG, NonDelegatingRelease)() = 0;
};
typedef INonDelegatingUnknown* PNDUNKNOWN;

// A named object, counted while it lives (a module may not unload while any of its objects do).
class CBaseObject {
public:
    explicit CBaseObject(LPCTSTR pName);
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject();

    LPCTSTR Name() const { return m_pName; }
    // Objects of this kind alive in the process.
    static LONG ObjectsActive();

private:
    LPCTSTR m_pName;  // not owned; a literal in practice
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject {
public:
    // pUnk is the outer object when this one is aggregated, or NULL.
    CUnknown(LPCTSTR pName, LPUNKNOWN pUnk);
    CUnknown(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);  // phr is left as it is
    ~CUnknown() override;

    // Where the IUnknown methods of the object's interfaces go; never NULL.
    LPUNKNOWN GetOwner() const { return m_pUnknown; }

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, LPVOID* ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    // Deletes the object when the count reaches 0.
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

protected:
    std::atomic<LONG> m_cRef{0};

private:
    // The object's own IUnknown: the non-delegating side seen as an IUnknown, which is what an
    // outer object holds and what a stand-alone object's interfaces report as identity.
    struct NonDelegating final : public IUnknown {
        explicit NonDelegating(CUnknown* self) : self(self) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
            return self->NonDelegatingQueryInterface(riid, ppv);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return self->NonDelegatingAddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return self->NonDelegatingRelease(); }
        CUnknown* self;
    };

    NonDelegating m_nonDelegating{this};
    const LPUNKNOWN m_pUnknown;
};

// Hands out pUnk with a reference taken: S_OK, or E_POINTER when ppv is NULL.
STDAPI GetInterface(LPUNKNOWN pUnk, void** ppv);

#define DECLARE_IUNKNOWN                                                  \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) {                \
        return GetOwner()->QueryInterface(riid, ppv);                     \
    }                                                                     \
    STDMETHODIMP_(ULONG) AddRef() { return GetOwner()->AddRef(); }        \
    STDMETHODIMP_(ULONG) Release() { return GetOwner()->Release(); }
