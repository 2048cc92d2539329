// The allocator of plain memory buffers: properties, commit and decommit, and GetBuffer that waits
// for a free buffer. Decommitting wakes every waiter (VFW_E_NOT_COMMITTED) and frees the memory
// once the last outstanding sample comes back.
#pragma once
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

    std::mutex m_lock;
    std::condition_variable m_free;
    long m_lCount = 0, m_lSize = 0, m_lAlignment = 1, m_lPrefix = 0;
    bool m_bCommitted = false;
    bool m_bDecommitInProgress = false;
    std::vector<CMediaSample*> m_samples;   // all of them
    std::vector<CMediaSample*> m_freeList;  // those not handed out
    BYTE* m_pMemory = nullptr;
};
