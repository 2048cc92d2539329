#include "dshow/CMemAllocator.h"

#include <algorithm>
#include <cstdlib>

CMemAllocator::CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr) : CUnknown(pName, pUnk) {
    (void)phr;
}

CMemAllocator::~CMemAllocator() {
    std::lock_guard guard(m_lock);
    m_bCommitted = false;
    FreeLocked();
}

CUnknown* WINAPI CMemAllocator::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    CUnknown* p = new (std::nothrow) CMemAllocator("CMemAllocator", pUnk, phr);
    if (!p && phr)
        *phr = E_OUTOFMEMORY;
    return p;
}

STDMETHODIMP CMemAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMemAllocator)
        return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) {
    if (!pRequest || !pActual)
        return E_POINTER;
    if (pRequest->cbAlign <= 0 || (pRequest->cbAlign & (pRequest->cbAlign - 1)))
        return VFW_E_BADALIGN;
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0 ||
        pRequest->cbBuffer > (1 << 28) || pRequest->cBuffers > 4096)
        return E_INVALIDARG;
    std::lock_guard guard(m_lock);
    if (m_bCommitted)
        return VFW_E_ALREADY_COMMITTED;
    TakeReturnedLocked();
    if (m_freeList.size() != m_samples.size())
        return VFW_E_BUFFERS_OUTSTANDING;
    m_lCount = pRequest->cBuffers;
    // Each buffer with its prefix starts on the alignment.
    long whole = pRequest->cbBuffer + pRequest->cbPrefix;
    whole = (whole + pRequest->cbAlign - 1) / pRequest->cbAlign * pRequest->cbAlign;
    m_lSize = whole - pRequest->cbPrefix;
    m_lAlignment = pRequest->cbAlign;
    m_lPrefix = pRequest->cbPrefix;
    pActual->cBuffers = m_lCount;
    pActual->cbBuffer = m_lSize;
    pActual->cbAlign = m_lAlignment;
    pActual->cbPrefix = m_lPrefix;
    return S_OK;
}

STDMETHODIMP CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps) {
    if (!pProps)
        return E_POINTER;
    std::lock_guard guard(m_lock);
    pProps->cBuffers = m_lCount;
    pProps->cbBuffer = m_lSize;
    pProps->cbAlign = m_lAlignment;
    pProps->cbPrefix = m_lPrefix;
    return S_OK;
}

STDMETHODIMP CMemAllocator::Commit() {
    std::lock_guard guard(m_lock);
    if (m_bCommitted)
        return S_OK;
    if (m_lCount <= 0 || m_lSize <= 0)
        return VFW_E_SIZENOTSET;
    m_bDecommitInProgress = false;
    if (m_samples.empty()) {
        const size_t stride = size_t(m_lSize + m_lPrefix);
        m_pMemory = static_cast<BYTE*>(std::aligned_alloc(size_t(std::max<long>(m_lAlignment, 16)),
                                                           (stride * size_t(m_lCount) + 15) / 16 * 16 + 16));
        if (!m_pMemory)
            return E_OUTOFMEMORY;
        m_samples.reserve(size_t(m_lCount));
        m_freeList.reserve(size_t(m_lCount));
        for (long i = 0; i < m_lCount; ++i) {
            auto* s = new CMediaSample(this, m_pMemory + stride * size_t(i) + size_t(m_lPrefix), m_lSize);
            m_samples.push_back(s);
            m_freeList.push_back(s);
        }
    }
    m_bCommitted = true;
    return S_OK;
}

STDMETHODIMP CMemAllocator::Decommit() {
    std::lock_guard guard(m_lock);
    if (!m_bCommitted)
        return S_OK;
    m_bCommitted = false;
    m_bDecommitInProgress = true;  // before looking at what came back: see ReleaseBuffer
    TakeReturnedLocked();
    if (m_freeList.size() == m_samples.size())
        FreeLocked();
    m_free.notify_all();
    return S_OK;
}

void CMemAllocator::FreeLocked() {
    for (CMediaSample* s : m_samples)
        delete s;
    m_samples.clear();
    m_freeList.clear();
    m_returned.store(nullptr);
    std::free(m_pMemory);
    m_pMemory = nullptr;
    m_bDecommitInProgress = false;
}

STDMETHODIMP CMemAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*, DWORD dwFlags) {
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = nullptr;
    std::unique_lock lock(m_lock);
    for (;;) {
        if (!m_bCommitted)
            return VFW_E_NOT_COMMITTED;
        // What came back since goes out first, the latest before the rest (see
        // TakeReturnedLocked), ahead of what lay on the list longer: the buffer let go of last is
        // the likeliest still in a cache. Nothing come back costs one look at the list.
        TakeReturnedLocked();
        if (!m_freeList.empty())
            break;
        if (dwFlags & AM_GBF_NOWAIT)
            return VFW_E_TIMEOUT;
        // Counted as waiting before looking once more: a sample coming back meanwhile either
        // shows on the list or sees the waiter and wakes it (see ReleaseBuffer).
        m_waiters.fetch_add(1);
        TakeReturnedLocked();
        if (m_freeList.empty())
            m_free.wait(lock);
        m_waiters.fetch_sub(1);
    }
    CMediaSample* s = m_freeList.back();
    m_freeList.pop_back();
    s->Reset();
    s->m_cRef = 1;
    *ppBuffer = s;
    lock.unlock();
    GetOwner()->AddRef();  // a sample out keeps its allocator alive
    return S_OK;
}

STDMETHODIMP CMemAllocator::ReleaseBuffer(IMediaSample* pBuffer) {
    if (!pBuffer)
        return E_POINTER;
    auto* s = static_cast<CMediaSample*>(pBuffer);
    CMediaSample* head = m_returned.load(std::memory_order_relaxed);
    do
        s->m_pNextFree = head;
    while (!m_returned.compare_exchange_weak(head, s, std::memory_order_seq_cst, std::memory_order_relaxed));
    // The lock only when someone waits for it: a GetBuffer, or a decommit for the last sample.
    // Both mark themselves before they look at the list, so either they find this sample or
    // this finds them.
    if (m_waiters.load() > 0 || m_bDecommitInProgress.load()) {
        std::lock_guard guard(m_lock);
        TakeReturnedLocked();
        if (m_bDecommitInProgress && m_freeList.size() == m_samples.size())
            FreeLocked();
        m_free.notify_all();
    }
    GetOwner()->Release();
    return S_OK;
}

void CMemAllocator::TakeReturnedLocked() {
    if (!m_returned.load())
        return;
    CMediaSample* s = m_returned.exchange(nullptr);
    if (!s)
        return;
    // The latest to come back goes out first: its memory is the likeliest still in a cache.
    const size_t from = m_freeList.size();
    for (; s; s = s->m_pNextFree)
        m_freeList.push_back(s);
    std::reverse(m_freeList.begin() + std::ptrdiff_t(from), m_freeList.end());
}

long CMemAllocator::Outstanding() {
    std::lock_guard guard(m_lock);
    TakeReturnedLocked();
    return long(m_samples.size() - m_freeList.size());
}

#include "plat/Com.h"
static plat::com::ClassRegistration g_memAllocatorClass(CLSID_MemoryAllocator, &CMemAllocator::CreateInstance);
