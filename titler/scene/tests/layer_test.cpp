// Layers: order and numbering from the front, wrapping walks, the current layer, the lock's schema.
#include <gtest/gtest.h>

#include <vector>

#include "app/STYLE_DOC.h"
#include "letter_field_kit.h"
#include "look_kit.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/LAYER.h"

namespace {

// Builds small node trees and checks that layers are numbered from 1 in tree order, that walks
// wrap only on request, and that the current layer is found from the current object. Further tests
// store fields and load them back to check the lock's schema, and create layers with and without a
// look of their own. Only layers count: other nodes between or below them take no number.
TEST(Layers, OrderNumbersAndTheCurrentLayer) {
    // ROOT { F1 { child } plain F2 F3 }
    KGEN_DOC doc;
    ROOT* root = doc.GetRoot();
    auto* f1 = new FIELD;
    auto* f2 = new FIELD;
    auto* f3 = new FIELD;
    auto* child = new DNODE;
    root->AddLastChild(f1);
    f1->AddLastChild(child);
    root->AddLastChild(new DNODE);
    root->AddLastChild(f2);
    root->AddLastChild(f3);

    EXPECT_EQ(CountLayers(&doc), 3);
    EXPECT_EQ(GetFirstLayer(&doc), f1);
    // Numbers below 1 give the first layer, but a number past the last gives null, so callers need
    // a check only at the upper end.
    struct Case {
        int number;
        LAYER* layer;
    } cases[] = {{-2, f1}, {0, f1}, {1, f1}, {2, f2}, {3, f3}, {4, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(GetLayerByNumber(&doc, c.number), c.layer) << c.number;
    EXPECT_EQ(f3->GetLayerNumber(), 3);
    EXPECT_EQ(f3->NextLayer(FALSE), nullptr);
    EXPECT_EQ(f3->NextLayer(TRUE), f1);
    EXPECT_EQ(f1->PrevLayer(FALSE), nullptr);
    EXPECT_EQ(f1->PrevLayer(TRUE), f3);
    EXPECT_EQ(f2->PrevLayer(FALSE), f1);

    EXPECT_EQ(GetCurrentLayer(&doc), nullptr);
    doc.SetCurrentObject(child);
    // The current object is a node inside f1, so the search goes up to the layer that holds it.
    // The root has no layer above it and gives 0.
    EXPECT_EQ(GetCurrentLayer(&doc), f1);
    EXPECT_EQ(GetCurrentLayerNumber(&doc), 1);
    doc.SetCurrentObject(root);
    EXPECT_EQ(GetCurrentLayerNumber(&doc), 0);

    KGEN_DOC other;
    // A layer of another document counts as not found and gives 0, like null.
    EXPECT_EQ(GetLayerNumberOf(&other, f2), 0);
    EXPECT_EQ(GetLayerNumberOf(&doc, nullptr), 0);
    EXPECT_EQ(CountLayers(&other), 0);
    EXPECT_EQ(GetFirstLayer(nullptr), nullptr);
}

TEST(Layers, OnlyALockedLayerIsStoredWithTheNewerSchema) {
    FIELD unlocked, locked;
    unlocked.m_samePriority = 1;
    locked.m_samePriority = 1;
    locked.SetLocked(1);
    std::vector<BYTE> a = Store(unlocked), b = Store(locked);
    ASSERT_GE(a.size(), 4u);
    // The field's own schema comes first, then the layer's.
    EXPECT_EQ(a[2] | a[3] << 8, 1);
    // The layer's schema is the second 16-bit value, low byte first. Locking raises it to 2 and
    // adds one byte to the data.
    EXPECT_EQ(b[2] | b[3] << 8, 2);
    EXPECT_EQ(b.size(), a.size() + 1);

    FIELD readUnlocked, readLocked;
    // Locked beforehand so that the load has something to clear; otherwise the check below would
    // pass even if schema 1 left the lock alone.
    readUnlocked.SetLocked(1);  // schema 1 clears the lock
    Load(readUnlocked, a);
    Load(readLocked, b);
    EXPECT_FALSE(readUnlocked.IsLocked());
    EXPECT_EQ(readUnlocked.m_samePriority, 1);
    EXPECT_TRUE(readLocked.IsLocked());
    EXPECT_TRUE(readLocked.IsEqual(&locked));
    EXPECT_FALSE(readLocked.IsEqual(&unlocked));
}

TEST(Layers, NewLayersHaveTheSharedDefaultsAndALook) {
    STYLE_DOC style;
    KPTR<LOOK> styleLook = MakeLook({"face @yellow"}), own = MakeLook({"face", "edge"});
    // The style needs its look before the layers are made, because a layer given no look takes the
    // style's.
    style.SetLook(styleLook);
    KPTR<LAYER> plain = new LAYER(KCLASS_RECORD(LAYER), nullptr, nullptr, nullptr, 0, 1, 0);
    KPTR<LAYER> dressed = new LAYER(KCLASS_RECORD(LAYER), nullptr, own, nullptr, 1, 1, 1);
    EXPECT_EQ(plain->GetLook(), style.GetLook());  // the style's own copy
    EXPECT_TRUE(style.GetLook()->IsEqual(styleLook));
    EXPECT_EQ(dressed->GetLook(), own.Get());
    for (LAYER* layer : {plain.Get(), dressed.Get()}) {
        EXPECT_EQ(layer->GetBox(FALSE), DefaultNodeBox());
        EXPECT_EQ(layer->GetTform(FALSE), NewIdentityTform());
    }
    EXPECT_EQ(dressed->m_samePriority, 1);
    EXPECT_TRUE(dressed->IsLocked());
}

}  // namespace
