// Enumerators over a snapshot taken when they are made (pins, filters, media types, monikers).
#pragma once
#include <atomic>
#include <vector>

#include "dshow/CMediaType.h"
#include "strmif.h"

namespace dshow_impl {

// The counted IUnknown half of an object with one interface besides IUnknown; the object goes
// with its last reference.
template <class Interface>
class SingleInterface : public Interface {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        // IUnknown and the one named interface lead to the same pointer, so comparing IUnknown
        // pointers tells whether two references mean one object.
        if (riid == IID_IUnknown || riid == InterfaceId()) {
            *ppv = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++ref_); }
    STDMETHODIMP_(ULONG) Release() override {
        // The result of the decrement is kept in a local: ref_ is gone after the delete, and
        // reading it again could see another thread's change.
        LONG n = --ref_;
        if (n == 0)
            delete this;
        return ULONG(n);
    }

protected:
    virtual ~SingleInterface() = default;
    virtual const IID& InterfaceId() const = 0;

private:
    // Counting starts at zero, so whoever makes the object must AddRef it before handing it out,
    // as the Make functions and both Clone methods do.
    std::atomic<LONG> ref_{0};
};

// Items are counted interface pointers; Next hands out counted copies.
template <class Enum, class Item>
class ListEnum final : public SingleInterface<Enum> {
public:
    explicit ListEnum(std::vector<Item*> items, const IID& iid) : items_(std::move(items)), iid_(iid) {
        // The vector holds bare pointers, so the snapshot takes one reference on each item. An
        // item removed from its owner later stays alive until the destructor lets go.
        for (Item* p : items_)
            p->AddRef();
    }
    ~ListEnum() override {
        for (Item* p : items_)
            p->Release();
    }
    STDMETHODIMP Next(ULONG count, Item** out, ULONG* fetched) override {
        // fetched may be null only for a count of at most one, where the return code alone tells
        // how many items came out.
        if (!out || (count > 1 && !fetched))
            return E_POINTER;
        ULONG n = 0;
        while (n < count && pos_ < items_.size()) {
            out[n] = items_[pos_++];
            out[n]->AddRef();
            ++n;
        }
        if (fetched)
            *fetched = n;
        // With three items left, a count of 5 fills three slots, sets fetched to 3 and returns
        // S_FALSE.
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        // Comparing with what is left avoids a sum that could wrap. With 5 items and pos_ at 3,
        // Skip(2) succeeds at the end, while Skip(3) stops there with S_FALSE.
        if (items_.size() - pos_ < count) {
            pos_ = items_.size();
            return S_FALSE;
        }
        pos_ += count;
        return S_OK;
    }
    STDMETHODIMP Reset() override {
        pos_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(Enum** ppEnum) override {
        if (!ppEnum)
            return E_POINTER;
        // The constructor takes its own references, so the clone and the original can be released
        // in either order.
        auto* e = new ListEnum(items_, iid_);
        e->pos_ = pos_;
        e->AddRef();
        *ppEnum = e;
        return S_OK;
    }

private:
    const IID& InterfaceId() const override { return iid_; }
    std::vector<Item*> items_;
    // Held by reference, so the IID passed in must outlive this enumerator and its clones; a
    // temporary would not do.
    const IID& iid_;
    size_t pos_ = 0;
};

class TypeEnum final : public SingleInterface<IEnumMediaTypes> {
public:
    explicit TypeEnum(std::vector<CMediaType> types) : types_(std::move(types)) {}
    STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** out, ULONG* fetched) override {
        if (!out || (count > 1 && !fetched))
            return E_POINTER;
        ULONG n = 0;
        while (n < count && pos_ < types_.size()) {
            // The caller gets an allocated copy and frees it with DeleteMediaType.
            out[n] = CreateMediaType(&types_[pos_++]);
            // A failed allocation ends the batch early; n counts just the copies made, and the
            // result is S_FALSE.
            if (!out[n])
                break;
            ++n;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        if (types_.size() - pos_ < count) {
            pos_ = types_.size();
            return S_FALSE;
        }
        pos_ += count;
        return S_OK;
    }
    STDMETHODIMP Reset() override {
        pos_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumMediaTypes** ppEnum) override {
        if (!ppEnum)
            return E_POINTER;
        auto* e = new TypeEnum(types_);
        e->pos_ = pos_;
        e->AddRef();
        *ppEnum = e;
        return S_OK;
    }

private:
    const IID& InterfaceId() const override { return IID_IEnumMediaTypes; }
    std::vector<CMediaType> types_;
    size_t pos_ = 0;
};

// A counted new enumerator.
template <class Enum, class Item>
Enum* MakeListEnum(std::vector<Item*> items, const IID& iid) {
    auto* e = new ListEnum<Enum, Item>(std::move(items), iid);
    e->AddRef();
    return e;
}
inline IEnumMediaTypes* MakeTypeEnum(std::vector<CMediaType> types) {
    auto* e = new TypeEnum(std::move(types));
    e->AddRef();
    return e;
}

// A wide copy from the task allocator.
LPWSTR TaskString(const WCHAR* text);
// Wide string helpers.
size_t WLen(const WCHAR* s);
void WCopy(WCHAR* dst, const WCHAR* src, size_t capacity);
WCHAR* WDup(const WCHAR* s);  // new[]

}  // namespace dshow_impl
