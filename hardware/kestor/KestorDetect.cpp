/*
 * Wraps a scene detector that it creates on the box's engine, owns and deletes, and registers
 * itself as the detector's owner so that the virtual callbacks can be reached.
 */
#include "KestorDetect.h"

#include <typeinfo>

#include "KestorPlusDetect.h"
#include "KestorSceneDetector.h"

KestorDetect::KestorDetect(Kestor& box) : m_pDetector(new KestorSceneDetector(box.m_pHardware)) {
    m_pDetector->SetOwner(this);
}

KestorDetect::~KestorDetect() { delete m_pDetector; }

int KestorDetect::SetSensitivity(int threshold, int darkLevel, int clip, int count) {
    m_pDetector->SetSensitivity(threshold, darkLevel, clip, count);
    return 1;
}

int KestorDetect::DetectScene() { return m_pDetector->DetectScene(); }

int KestorDetect::SceneCallback(int) { return 1; }

// Compares the exact dynamic type, so a class derived from either facade answers 1 even if it
// leaves SceneCallback alone.
int KestorDetect::HasSceneCallback() {
    return typeid(*this) != typeid(KestorDetect) && typeid(*this) != typeid(KestorPlusDetect);
}
