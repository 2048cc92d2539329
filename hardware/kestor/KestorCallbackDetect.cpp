/*
 * Passes each sampled frame number to a plain function pointer, whose answer decides whether
 * detection goes on.
 */
#include "KestorCallbackDetect.h"

KestorCallbackDetect::KestorCallbackDetect(Kestor& box, Callback callback) : KestorPlusDetect(box), m_callback(callback) {}

int KestorCallbackDetect::SceneCallback(int frame) { return m_callback ? m_callback(frame) : 1; }
