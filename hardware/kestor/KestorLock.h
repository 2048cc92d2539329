// Holds a box's lock for a scope, waiting without time-out.
#pragma once
#include "Kestor.h"

class KESTOR_API KestorLock {
public:
    explicit KestorLock(Kestor& box);
    ~KestorLock();
    KestorLock(const KestorLock&) = delete;
    KestorLock& operator=(const KestorLock&) = delete;

private:
    Kestor& m_box;
};
