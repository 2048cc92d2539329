/*
 * Pairs the box's Lock with an Unlock at scope exit.
 */
#include "KestorLock.h"

KestorLock::KestorLock(Kestor& box) : m_box(box) { m_box.Lock(); }

KestorLock::~KestorLock() { m_box.Unlock(); }
