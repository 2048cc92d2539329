// Shared set-up of the transition tests: a fresh root with the application, its settings, the
// message log and the resource libraries (texts, thumbnails, shapes), and readers of 8-bit patterns.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "../../model/tests/cliplist_kit.h"
#include "model/Dib.h"
#include "shell/ResourceLibraries.h"

namespace content_kit {

class ContentTest : public model_kit::ModelTest {
protected:
    ContentTest() {
        libraries = std::make_unique<ResourceLibraries>();
        app.m_pResourceLibraries = libraries.get();
    }
    ~ContentTest() override { app.m_pResourceLibraries = NULL; }

    std::unique_ptr<ResourceLibraries> libraries;
};

inline BYTE At(const Dib& pattern, int x, int y) { return *pattern.PixelAddress(x, y); }

// Every pixel of an 8-bit picture, row by row from the top.
inline std::vector<BYTE> Pixels(const Dib& pattern) {
    std::vector<BYTE> out;
    for (int y = 0; y < pattern.Height(); y++)
        for (int x = 0; x < pattern.Width(); x++)
            out.push_back(At(pattern, x, y));
    return out;
}

inline uint32_t Checksum(const Dib& pattern) {
    uint32_t h = 2166136261u;
    for (BYTE b : Pixels(pattern))
        h = (h ^ b) * 16777619u;
    return h;
}

}  // namespace content_kit
