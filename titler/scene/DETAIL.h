// DETAIL: one part of a look (the face, an underline, a frame, an edge or a shadow). Every detail
// is painted with a shader, orders its paint strip by its priority, may be blurred or hidden, and
// takes part in the chain of shapes: an edge or shadow is built around a shape an earlier detail
// exported (its import), and each detail hands its shape on (its export).
//
// Details are values: the commands make new ones and looks replace them rather than change them,
// so that equal details can be shared and stored once.
#pragma once
#include "imaging/WRECT.h"
#include "lang/KPTR.h"
#include "render/SHADER.h"

class KPARAM;
class NODE_BOUNDS;
class KVAL;

// Import codes: which earlier shape an edge or shadow is built around.
#define DETAIL_IMPORT_PREVIOUS 0
#define DETAIL_IMPORT_FACE 1
#define DETAIL_IMPORT_UNDERLINE 2
#define DETAIL_IMPORT_FRAME 3
// Export codes: what the detail hands on.
#define DETAIL_EXPORT_PREVIOUS 0
#define DETAIL_EXPORT_THIS 1
#define DETAIL_EXPORT_MERGED 2

class DETAIL : public KOBJ {
    DECLARE_DYNAMIC(DETAIL)
    DECLARE_KCLASS(DETAIL)
public:
    ~DETAIL() override;

    // The kind's schema word, this common part, then the kind's fields (SerializeFields).
    void Serialize(CArchive& ar) override;
    // The shader's answer; a detail without shader is not shared.
    BOOL IsShareable(TARSO_DOC* document) const override;
    // The same object, or a detail of the same K class with equal priority, blur, export and
    // import and equal fields of its kind.
    BOOL Equals(const KOBJ* other) const override;
    // Equals, equal hide, and equal shaders. The line-shape mark takes part in neither test.
    BOOL IsEqual(const KOBJ* other) const override;

    // The values of another detail of the same kind (edit puts an edited copy's values in place).
    void TakeContents(KOBJ* source) override;

    // The detail's Dup; null for null.
    static DETAIL* Clone(const DETAIL* detail) { return static_cast<DETAIL*>(KOBJ::CallDup(detail)); }

    // Measures the detail for the node of the record: sets its detail box (and the shape boxes the
    // kind owns). The abstract detail measures nothing.
    virtual void BoundingRect(NODE_BOUNDS& bounds);

    SHADER* GetShader() const { return m_shader; }
    void SetShader(SHADER* shader) { m_shader = shader; }

    KPTR<SHADER> m_shader;
    double m_priority = 0;
    double m_blur = 0;        // per cent of the em, 0 to 100
    BYTE m_import = 0;        // DETAIL_IMPORT_...; 0 for faces, underlines and frames
    BYTE m_export = 0;        // DETAIL_EXPORT_...
    BYTE m_hide = 0;          // computed and exported, but neither painted nor measured
    BYTE m_usesLineShape = 0; // written by the look's analysis of its details

protected:
    DETAIL(const KCLASS_REC* record, SHADER* shader, double priority, BYTE exportCode);
    // The kind's own fields, stored after the common part.
    virtual void SerializeFields(CArchive& ar) {}
    // The kind's own fields taken from another detail of the kind.
    virtual void TakeFields(const DETAIL&) {}
    // The kind's own fields compared.
    virtual BOOL EqualFields(const DETAIL& other) const { return TRUE; }
    // The common values into a new detail of the same kind, with a copy of the shader.
    void CopyCommonTo(DETAIL* copy) const;
    BOOL IsEqualData(const KOBJ& other) const override;
};

// The default of the command's priority parameter for a kind: the command named after the class
// in lower case (10 faces, 20 underlines, 50 frames, 30 edges, 40 shadows); 0 when there is none.
double GetDetailDefaultPriority(const KCLASS_REC* record);
// The class name of a K class record in lower case: the command keyword of the class.
CString GetKClassNameLower(const KCLASS_REC* record);
// A detail's shader must be a shader; answers 0 to refuse the argument.
int valid_detail_shader(KVAL* value, KPARAM* parameter);

// The detail classes, their commands and @whiteface and @underline_shader.
void register_detail_kclasses();
void register_detail_commands();
