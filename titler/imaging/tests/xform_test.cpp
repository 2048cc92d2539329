// Transforms and points through K text: values, the two-dimensional rule, edits, stored bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/TARSO_DOC.h"
#include "app/TARSO_EXCEPTION.h"
#include "app/TarsoStatus.h"
#include "imaging/PT.h"
#include "imaging/TFORM.h"
#include "lang/ACTION.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "lang/UNDOER.h"

namespace {

class Xforms : public ::testing::Test {
protected:
    // Tests compare the whole status text, so each starts with it empty.
    void SetUp() override { StatusStore(""); }
    void TearDown() override { k_unwind_frames(3); }
    // Runs K text and returns its object as a T. The result is null when the value is of another
    // class or the text threw; a throw is also recorded as a failure, and the test goes on, so
    // callers assert the pointer before relying on it.
    template <class T>
    static KPTR<T> Eval(const std::string& text) {
        KVAL result;
        try {
            kval_copy(eval_command_text(text.c_str()), &result);
        } catch (TARSO_EXCEPTION* e) {
            ADD_FAILURE() << text << ": " << static_cast<LPCSTR>(e->m_text);
            // MFC exceptions are caught by pointer and must be released by whoever handles them.
            e->Delete();
        }
        return dynamic_cast<T*>(result.Object());
    }
    static std::string Status() { return StatusBuffer(); }
    static std::vector<BYTE> Store(CObject& object) {
        MEMFILE file;
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
        // Closing flushes the archive's buffer into the file; before that GetLength could come up
        // short.
        ar.Close();
        std::vector<BYTE> bytes(file.GetLength());
        // Writing left the position at the end, so it is rewound before reading.
        file.SeekToBegin();
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        return bytes;
    }
    // Loads into the object, as part of a document stored at the given scale.
    static void Load(CObject& object, const std::vector<BYTE>& bytes, double storedScale = 1.0) {
        MEMFILE file;
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.SeekToBegin();
        TARSO_DOC doc;
        doc.m_build = 1;
        doc.m_storedScale = storedScale;
        CArchive ar(&file, CArchive::load);
        // The archive is the only link between the object and the document, so this is set before
        // Serialize. The archive is declared last and therefore destroyed first, while its file
        // and document still exist.
        ar.m_pDocument = &doc;
        object.Serialize(ar);
    }
    // Gives the K text that would build the object again; the round-trip tests feed it back to
    // Eval.
    static std::string Recreated(KOBJ* object) {
        KPTR<ACTION> action = object->MakeAction();
        return static_cast<LPCSTR>(action_text(action, 0));
    }
};

TEST_F(Xforms, ValuesAndTheTwoDimensionalRule) {
    KPTR<TFORM> id = Eval<TFORM>("xform");
    ASSERT_TRUE(id);
    EXPECT_TRUE(id->matrix.IsIdentity());
    EXPECT_EQ(id->two_dimensional, 1);
    EXPECT_EQ(Status(), "");

    KPTR<TFORM> t = Eval<TFORM>("xform s=2 sx=3");
    // In the command the overall scale multiplies the single ones: sx is 2 * 3 = 6, while sy and
    // sz take the 2 alone.
    EXPECT_EQ(t->values.sx, 6);
    EXPECT_EQ(t->values.sy, 2);
    EXPECT_EQ(t->values.sz, 2);

    struct Case {
        const char* text;
        const char* status;
    } cases[] = {
        {"xform oz=5 rx=10", "Only two-dimensional XFORMs permitted -- no X rotate!"},
        {"xform tz=1", "Only two-dimensional XFORMs permitted -- no Z translate!"},
        {"xform ry=3 kzy=10", "Only two-dimensional XFORMs permitted -- no Z skewing!"},
        {"xform kxy=10 kyx=5 rz=30", ""},
    };
    // The status is cleared for each case, or the last one, which expects no message, would see
    // the one before. With ry=3 kzy=10 the status holds just the skew message, yet both values are
    // zeroed.
    for (const Case& c : cases) {
        StatusStore("");
        KPTR<TFORM> x = Eval<TFORM>(c.text);
        ASSERT_TRUE(x) << c.text;
        EXPECT_EQ(Status(), c.status) << c.text;
        EXPECT_EQ(x->values.oz, 0);
        EXPECT_EQ(x->values.rx, 0);
        EXPECT_EQ(x->values.ry, 0);
        EXPECT_EQ(x->values.kzy, 0);
        // The matrix must be built from the values after the forbidden ones are cleared.
        EXPECT_TRUE(x->matrix.IsEqual(x->values.GetMatrix())) << c.text;
    }
    KPTR<TFORM> skew = Eval<TFORM>("xform kxy=10 rz=90 tx=1");
    EXPECT_EQ(skew->values.kxy, 10);
    EXPECT_EQ(skew->values.rz, 90);
    // The translation is applied first, then turned with the point: (0, 0) goes to (0, 1).
    EXPECT_NEAR(skew->matrix.m30, 0, 1e-12);
    EXPECT_NEAR(skew->matrix.m31, 1, 1e-12);
}

TEST_F(Xforms, RecreatedActions) {
    // The text depends on the resulting scales and not on how they were first written.
    EXPECT_EQ(Recreated(Eval<TFORM>("xform s=2 sx=3")),
              Recreated(Eval<TFORM>("xform s=1 sx=6 sy=2 sz=2")));
    KPTR<TFORM> uniform = Eval<TFORM>("xform s=2 tx=4");
    KPTR<TFORM> again = Eval<TFORM>(Recreated(uniform));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsEqual(uniform));
    EXPECT_EQ(again->values.sx, 2);
    KPTR<PT> p = Eval<PT>("point 3 4");
    ASSERT_TRUE(p);
    {
        KPTR<ACTION> a = uniform->MakeAction(), b = p->MakeAction();
        // The action carries a fixed set of values, not just the ones given in the command.
        EXPECT_EQ(a->GetCount(), 20);
        EXPECT_EQ(b->GetCount(), 3);
    }
    EXPECT_EQ(p->z, 0);
    KPTR<PT> q = Eval<PT>(Recreated(p));
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->IsEqual(p));
    EXPECT_NE(Recreated(p).find('4'), std::string::npos);
}

TEST_F(Xforms, EditsNormaliseAndRotate) {
    KPTR<TFORM> t = new TFORM;
    // A last argument of 1 adds to the present value, and K_NOVAL_REAL leaves a value alone. Two
    // calls with 5 make ty 10 and keep tx at 0.
    t->SetTranslate(K_NOVAL_REAL, 5, K_NOVAL_REAL, 1);
    t->SetTranslate(K_NOVAL_REAL, 5, K_NOVAL_REAL, 1);
    EXPECT_EQ(t->values.tx, 0);
    EXPECT_EQ(t->values.ty, 10);
    // The first argument is the overall scale, and a negative scale is stored as 0.
    t->Scale(-1, K_NOVAL_REAL, K_NOVAL_REAL, K_NOVAL_REAL, 0);
    EXPECT_EQ(t->values.sx, 0);
    EXPECT_EQ(t->values.sz, 0);
    // With 1 at the end the scales multiply, so 0 stays 0 whatever the factor.
    t->Scale(2, 3, K_NOVAL_REAL, K_NOVAL_REAL, 1);
    EXPECT_EQ(t->values.sx, 0);
    // With 0 at the end they replace. A single scale then overrides the overall one: sx is 3, not
    // the 6 that the command gives for the same pair.
    t->Scale(2, 3, K_NOVAL_REAL, K_NOVAL_REAL, 0);
    EXPECT_EQ(t->values.sx, 3);
    EXPECT_EQ(t->values.sy, 2);
    // A value this close to zero is stored as exactly 0.
    t->SetOrigin(1e-20, K_NOVAL_REAL, K_NOVAL_REAL, 0);
    EXPECT_EQ(t->values.ox, 0);

    // An edit must change the serial number, so a holder can tell that the object is different.
    const uint32_t serial = t->GetSerial();
    t->Rotate(K_NOVAL_REAL, K_NOVAL_REAL, 30, 1);
    EXPECT_EQ(t->values.rz, 30);
    EXPECT_NE(t->GetSerial(), serial);
    // About z with a y turn in force: the matrices compose and the angles are read back.
    KPTR<TFORM> r = new TFORM;
    // A TFORM made with new is not two-dimensional, so this y turn is kept.
    r->Rotate(K_NOVAL_REAL, 10, K_NOVAL_REAL, 0);
    r->Rotate(K_NOVAL_REAL, K_NOVAL_REAL, 30, 1);
    D4MATRIX expected, turn, old;
    // SetEuler takes the z angle first and the y angle last.
    old.SetEuler(0, 0, 10);
    turn.SetEuler(30, 0, 0);
    turn.Product(expected, old);
    // Reading angles back from a matrix loses a little precision, hence the tolerance. The stored
    // matrix must still equal the one rebuilt from the stored angles exactly.
    EXPECT_TRUE(r->matrix.IsEqualWithin(expected, 1e-9));
    EXPECT_TRUE(r->matrix.IsEqual(r->values.GetMatrix()));
}

TEST_F(Xforms, StoredBytesAndRescaleOnLoad) {
    KPTR<TFORM> id = new TFORM;
    std::vector<BYTE> bytes = Store(*id);
    // Two schema words, an empty mask, the matrix masks (twelve zeros, a diagonal of ones), the
    // two flags.
    const std::vector<BYTE> expected = {1, 0, 2, 0, 0, 0, 0, 0, 0xDE, 0x7B, 0x21, 0x84, 0, 0};
    EXPECT_EQ(bytes, expected);

    KPTR<TFORM> t = Eval<TFORM>("xform ox=1 tx=2 ty=-3 s=2 rz=45 local=1");
    bytes = Store(*t);
    // Mask: ox, sx, sy, sz, rz, tx, ty.
    const uint32_t mask = 1u | 1u << 3 | 1u << 4 | 1u << 5 | 1u << 8 | 1u << 9 | 1u << 10;
    uint32_t stored;
    // The mask follows the two schema words, hence offset 4.
    std::memcpy(&stored, &bytes[4], 4);
    EXPECT_EQ(stored, mask);
    EXPECT_EQ(bytes.back(), 1);
    EXPECT_EQ(bytes[bytes.size() - 2], 1);
    KPTR<TFORM> back = new TFORM;
    Load(*back, bytes);
    EXPECT_TRUE(back->IsEqual(t));
    KPTR<TFORM> scaled = new TFORM;
    // Lengths are multiplied by the stored scale: ox 1 becomes 2, tx 2 becomes 4 and ty -3 becomes
    // -6. Scales are ratios and stay as they were.
    Load(*scaled, bytes, 2.0);
    EXPECT_EQ(scaled->values.ox, 2);
    EXPECT_EQ(scaled->values.tx, 4);
    EXPECT_EQ(scaled->values.ty, -6);
    EXPECT_EQ(scaled->values.sx, 2);
    EXPECT_TRUE(scaled->matrix.IsEqual(scaled->values.GetMatrix()));

    // A record of the first schema: every value, no mask.
    std::vector<BYTE> old = {1, 0, 1, 0};
    // Eighteen doubles in index order, with defaults everywhere but tx, so a wrong order or a
    // skipped value would show in tx.
    for (int i = 0; i < 18; i++) {
        double v = XFORM_DATA::IsScale(i) ? 1.0 : (i == 9 ? 7.0 : 0.0);
        BYTE raw[8];
        std::memcpy(raw, &v, 8);
        old.insert(old.end(), raw, raw + 8);
    }
    // After the matrix bytes come the two flags, local and then two_dimensional.
    old.insert(old.end(), {0xDE, 0x7B, 0x21, 0x84, 0, 1});
    KPTR<TFORM> first = new TFORM;
    Load(*first, old);
    EXPECT_EQ(first->values.tx, 7);
    EXPECT_EQ(first->two_dimensional, 1);
    // A newer record schema refuses the load.
    std::vector<BYTE> newer = expected;
    // Low byte of the second schema word, raised from 2 to 3.
    newer[2] = 3;
    KPTR<TFORM> refused = new TFORM;
    bool threw = false;
    try {
        Load(*refused, newer);
    } catch (CException* e) {
        e->Delete();
        threw = true;
    }
    EXPECT_TRUE(threw);

    KPTR<PT> p = new PT(3, 4, 0);
    bytes = Store(*p);
    // A point is one schema word and three doubles, with no mask.
    EXPECT_EQ(bytes.size(), 2u + 24u);
    EXPECT_EQ(bytes[0], 1);
    KPTR<PT> half = new PT;
    // A point is a position, so all of it scales: 3 becomes 1.5 and 4 becomes 2.
    Load(*half, bytes, 0.5);
    EXPECT_EQ(half->x, 1.5);
    EXPECT_EQ(half->y, 2);
}

TEST_F(Xforms, IdentityVariableAndTransformedPoint) {
    KPTR<TFORM> id = Eval<TFORM>("@identity");
    ASSERT_TRUE(id);
    EXPECT_TRUE(id->IsIdentity());
    // Two calls must return the same shared object.
    EXPECT_EQ(NewIdentityTform(), NewIdentityTform());
    KVAL local;
    sysvar_identity_local(&local, nullptr);
    EXPECT_EQ(dynamic_cast<TFORM*>(local.Object())->local, 1);
    KPTR<TFORM> t = Eval<TFORM>("xform tx=1 ty=2 s=3");
    KPTR<PT> p = new PT(1, 1, 0);
    // Translation comes before scaling: (1, 1) moves to (2, 3) and is then tripled to (6, 9).
    // Scaling first would give (4, 5).
    KPTR<PT> q = transformed_point(p, t);
    EXPECT_EQ(q->x, 6);
    EXPECT_EQ(q->y, 9);
    EXPECT_EQ(transformed_point(nullptr, t), nullptr);
    // Without a transform the point comes back with equal values; without a point there is no
    // result.
    KPTR<PT> copy = transformed_point(p, nullptr);
    EXPECT_TRUE(copy->IsEqual(p));
    // A two-dimensional transform passes the rule on to the copy an edit produces.
    KPTR<TFORM> replacement = new TFORM;
    // Written straight into the values, past the methods that edit a TFORM, so that Apply is what
    // has to clear it.
    replacement->values.rx = 20;
    id->Apply(replacement);
    EXPECT_EQ(replacement->values.rx, 0);
}

TEST_F(Xforms, CommandsAreUndoSteps) {
    UNDOER* undoer = get_undoer();
    // The names checked below exist only while undo is recording, so the test stops here if it
    // cannot be turned on.
    ASSERT_EQ(undoer->Enable(), 0);
    execute_command_text("xform tx=1");
    EXPECT_EQ(std::string(undoer->GetLastName()), "xform");
    execute_command_text("point 1 2");
    EXPECT_EQ(std::string(undoer->GetLastName()), "point");
    // Recording is turned off again so that later tests do not add steps.
    undoer->Disable();
}

}  // namespace
