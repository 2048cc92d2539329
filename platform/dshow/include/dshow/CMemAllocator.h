// The allocator of plain memory buffers: properties, commit and decommit, and GetBuffer that waits
// for a free buffer. Decommitting wakes every waiter (VFW_E_NOT_COMMITTED) and frees the memory
// once the last outstanding sample comes back. Samples come back without the lock, onto a list that
// GetBuffer takes whole: the thread that hands buffers downstream and the one that lets them go do
// not meet on a lock for every sample. The buffer let go of last goes out next, ahead of those
// that lay free longer: it is the likeliest still in a cache.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "combase.h"
#include "dshow/CMediaSample.h"

class CMemAllocator : public CUnknown, public IMemAllocator {
public:
    DECLARE_IUNKNOWN
    CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CMemAllocator() override;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                           REFERENCE_TIME* pEndTime, DWORD dwFlags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

    // Samples handed out and not yet back.
    long Outstanding();

private:
    void FreeLocked();
    void TakeReturnedLocked();

    std::mutex m_lock;
    std::condition_variable m_free;
    long m_lCount = 0, m_lSize = 0, m_lAlignment = 1, m_lPrefix = 0;
    bool m_bCommitted = false;
    std::atomic<bool> m_bDecommitInProgress{false};
    std::vector<CMediaSample*> m_samples;   // all of them
    std::vector<CMediaSample*> m_freeList;  // those not handed out, but for the ones come back since; the back goes out next
    std::atomic<CMediaSample*> m_returned{nullptr};  // come back, latest first
    std::atomic<int> m_waiters{0};  // GetBuffer calls waiting for a sample to come back
    BYTE* m_pMemory = nullptr;
};
