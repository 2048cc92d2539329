// A stand-in look for the scene tests: details with fixed boxes, export codes, blurs, hide flags,
// priorities and shaders, plugged into the nodes' look access for the life of a test.
#pragma once
#include <vector>

#include "imaging/WRECT.h"
#include "lang/KOBJ.h"
#include "lang/KPTR.h"
#include "render/SHADER.h"
#include "scene/NODE_LOOK_ACCESS.h"

class TEST_DETAIL : public KOBJ {
    DECLARE_DYNAMIC(TEST_DETAIL)
    DECLARE_KCLASS(TEST_DETAIL)
public:
    TEST_DETAIL(WRECT box, int exportCode, double blur, int hide, double priority, SHADER* shader,
                bool face = false);
    KOBJ* Dup() const override;
    WRECT box;
    int exportCode;
    double blur;
    int hide;
    double priority;
    KPTR<SHADER> shader;
    bool face;
    // Imports this box instead of its own when not 0 (1 face, 2 underline, 3 frame, else exported).
    int import = 0;
};

class TEST_LOOK : public KOBJ {
    DECLARE_DYNAMIC(TEST_LOOK)
    DECLARE_KCLASS(TEST_LOOK)
public:
    TEST_LOOK() : KOBJ(KCLASS_RECORD(TEST_LOOK)) {}
    KOBJ* Dup() const override;
    TEST_LOOK* Add(TEST_DETAIL* detail) {
        details.emplace_back(detail);
        return this;
    }
    std::vector<KPTR<TEST_DETAIL>> details;
    uint32_t flags = 0;
    bool video = false;
    bool clip = false;
    uint32_t colour = 0x00FFFFFF;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

// Plugs the stand-in into the look access; the table is emptied again when the object goes.
class LookFixture {
public:
    LookFixture();
    ~LookFixture();
    // Shaders the stand-in counts as textures, and the shaders prepared or painted so far.
    static std::vector<KOBJ*> textures;
    static std::vector<KOBJ*> prepared;
    static std::vector<KOBJ*> painted;
};
