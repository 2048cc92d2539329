/*
 * Fills the look access table with lambdas that answer from plain fields of test objects, so scene
 * code sees exactly the values a test picks. The constructor empties the three shared lists before
 * installing the lambdas, so a test must register its texture shaders afterwards. Preparing and
 * painting do no rendering; they append the shader to a list in call order for the test to read
 * back.
 */
#include "look_fixture.h"

#include <algorithm>

#include "scene/NODE_BOUNDS.h"

IMPLEMENT_DYNAMIC(TEST_DETAIL, KOBJ)
IMPLEMENT_KCLASS(TEST_DETAIL, "tdet")
IMPLEMENT_DYNAMIC(TEST_LOOK, KOBJ)
IMPLEMENT_KCLASS(TEST_LOOK, "tlok")

std::vector<KOBJ*> LookFixture::textures;
std::vector<KOBJ*> LookFixture::prepared;
std::vector<KOBJ*> LookFixture::painted;

TEST_DETAIL::TEST_DETAIL(WRECT b, int e, double bl, int h, double p, SHADER* s, bool f)
    : KOBJ(KCLASS_RECORD(TEST_DETAIL)), box(b), exportCode(e), blur(bl), hide(h), priority(p),
      shader(s), face(f) {}

KOBJ* TEST_DETAIL::Dup() const {
    auto* d = new TEST_DETAIL(box, exportCode, blur, hide, priority, shader, face);
    // The constructor takes no import argument; without this line the copy would fall back to 0
    // and report its own box.
    d->import = import;
    return d;
}

KOBJ* TEST_LOOK::Dup() const {
    auto* look = new TEST_LOOK;
    for (const auto& d : details)
        look->details.emplace_back(static_cast<TEST_DETAIL*>(d->Dup()));
    look->flags = flags;
    look->video = video;
    look->clip = clip;
    look->colour = colour;
    return look;
}

BOOL TEST_LOOK::IsEqualData(const KOBJ& other) const {
    // The cast is unchecked, so other must already be a TEST_LOOK.
    const auto& o = static_cast<const TEST_LOOK&>(other);
    return o.details.size() == details.size() && o.flags == flags && o.colour == colour;
}

namespace {
const TEST_LOOK* Look(const KOBJ* look) { return dynamic_cast<const TEST_LOOK*>(look); }
const TEST_DETAIL* Detail(const KOBJ* detail) { return dynamic_cast<const TEST_DETAIL*>(detail); }
}  // namespace

LookFixture::LookFixture() {
    textures.clear();
    prepared.clear();
    painted.clear();
    NODE_LOOK_ACCESS& a = GetNodeLookAccess();
    a.GetDetailCount = [](const KOBJ* l) { return Look(l) ? static_cast<int>(Look(l)->details.size()) : 0; };
    // Has no null check, unlike the count: the index must lie below GetDetailCount, which gives 0
    // for anything that is not a TEST_LOOK.
    a.GetDetail = [](const KOBJ* l, int i) -> KOBJ* { return Look(l)->details[static_cast<size_t>(i)]; };
    a.GetFlags = [](const KOBJ* l) { return Look(l) ? Look(l)->flags : 0u; };
    a.GetSummaryColor = [](const KOBJ* l) { return Look(l) ? Look(l)->colour : 0u; };
    // The look itself serves as the non-null answer, so callers learn only that a video shader
    // exists.
    a.FindVideoShader = [](const KOBJ* l) -> KOBJ* {
        return Look(l) && Look(l)->video ? const_cast<KOBJ*>(l) : nullptr;
    };
    a.FindClipShader = [](const KOBJ* l) -> KOBJ* {
        return Look(l) && Look(l)->clip ? const_cast<KOBJ*>(l) : nullptr;
    };
    a.MakeBackgroundLook = []() -> KOBJ* {
        WRECT em;
        return (new TEST_LOOK)->Add(new TEST_DETAIL(em, 1, 0, 0, 10, new SHADER(0xFFFFFFFF), true));
    };
    a.BoundingRect = [](KOBJ* d, NODE_BOUNDS& b) {
        const TEST_DETAIL* detail = Detail(d);
        // A copy, so growing it below leaves the detail's own box unchanged for the next
        // measurement.
        WRECT box = detail->box;
        if (detail->import) {
            // Grown around what it imports, as an edge is.
            box = b.GetImportBox(detail->import);
            box.Inflate(0.1, 0.1);
        }
        b.detail_box = box;
        if (detail->face)
            b.face_box = box;
    };
    a.GetShader = [](const KOBJ* d) -> KOBJ* { return Detail(d)->shader; };
    a.GetPriority = [](const KOBJ* d) { return Detail(d)->priority; };
    a.GetBlur = [](const KOBJ* d) { return Detail(d)->blur; };
    a.GetExport = [](const KOBJ* d) { return Detail(d)->exportCode; };
    a.IsHidden = [](const KOBJ* d) { return Detail(d)->hide; };
    a.MeasureDefaultFace = [](NODE_BOUNDS& b) {
        WRECT em;
        // Left 0, top 1, right 1, bottom 0: a unit square with y pointing up.
        em.Set(0, 1, 1, 0);
        b.detail_box = b.face_box = b.exported_box = em;
    };
    a.IsTexture = [](const KOBJ* s) {
        return std::find(textures.begin(), textures.end(), s) != textures.end() ? 1 : 0;
    };
    a.PrepareForRenderer = [](KOBJ* s, KGEN_RENDERER*) { prepared.push_back(s); };
    a.PaintDetail = [](KOBJ* s, DNODE*, KOBJ*) { painted.push_back(s); };
}

// The static lists keep their entries until the next fixture's constructor clears them.
LookFixture::~LookFixture() { GetNodeLookAccess() = NODE_LOOK_ACCESS(); }
