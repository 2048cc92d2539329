// The detector behind the flat functions: it hands each sampled frame to a plain callback.
#pragma once
#include "KestorPlusDetect.h"

class KESTOR_API KestorCallbackDetect : public KestorPlusDetect {
public:
    using Callback = int (*)(int frame);
    KestorCallbackDetect(Kestor& box, Callback callback);

    // 1 (go on) without a callback, else the callback's answer.
    int SceneCallback(int frame) override;
    int HasSceneCallback() override { return m_callback != nullptr; }

private:
    Callback m_callback;
};
