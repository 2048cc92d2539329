// LAYER: what every layer of a title adds to a display node (the same-priority byte and the lock),
// and the layer order: the layers in depth-first order from the ROOT, numbered from 1 at the front.
#pragma once
#include "scene/DNODE.h"

class LAYER : public DNODE {
    DECLARE_DYNAMIC(LAYER)
    DECLARE_KCLASS(LAYER)
public:
    // Reading: the stored node part fills it.
    explicit LAYER(const KCLASS_REC* record);
    // Every layer made has a box and a transform: the shared defaults until an edit.
    LAYER(const KCLASS_REC* record, FBOX* box, LOOK* look, TFORM* tform, BYTE samePriority, BYTE show,
          BYTE locked);

    // Schema 2 for a locked layer, 1 otherwise (an unlocked layer reads as in older files); the
    // node part, same priority, and the lock for schema 2.
    void Serialize(CArchive& ar) override;
    KOBJ* Dup() const override;
    // edit: the layer's settings (CopySettings) with its same-priority byte and lock; the
    // selected bit stays.
    void TakeContents(KOBJ* source) override;
    // A change of the same-priority byte changes the drawing level: the layer is redrawn.
    void Apply(KOBJ* replacement) override;
    // Alike for matching looks and layers: the same K class, exactly equal box widths and heights,
    // and looks alike.
    BOOL Equals(const KOBJ* other) const override;
    // A layer of the current graphic document that becomes current gives its look to the open
    // style document.
    void OnSelect() override;
    // In normal selection mode a layer that stops being current ends the whole selection.
    void OnDeselect() override;
    // A frame for a selected layer; the sizing handles for the selected current one.
    void BuildMarkers(MARKER_SET* markers) override;
    void ClearMarkers() override { m_marker = nullptr; }

    // The layer's screen rectangle (fields answer their text rectangle; with all 0 only of the
    // letters shown).
    virtual WRECT GetBoundsRect(int /*all*/ = 1) { return GetScreenRect(); }
    virtual void SetLocked(BYTE locked) { m_locked = locked; }
    virtual BOOL IsLocked() const { return m_locked != 0; }
    // The next or previous layer; with wrap, past the last comes the first and before the first the
    // last.
    LAYER* NextLayer(BOOL wrap) const;
    LAYER* PrevLayer(BOOL wrap) const;
    // The number in its own document; 0 when it is not one of its document's layers.
    int GetLayerNumber() const;

    BYTE m_samePriority = 0;  // non-zero: shares the drawing level of the layer before it
    BYTE m_locked = 0;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

LAYER* GetFirstLayer(KGEN_DOC* doc);
// Numbers of 1 or less give the first layer; null past the last.
LAYER* GetLayerByNumber(KGEN_DOC* doc, int number);
int CountLayers(KGEN_DOC* doc);
// The first layer from the current object up through its parents, short of the ROOT.
LAYER* GetCurrentLayer(KGEN_DOC* doc);
int GetCurrentLayerNumber(KGEN_DOC* doc);
// 0 for a null layer or one that is not among the document's layers.
int GetLayerNumberOf(KGEN_DOC* doc, const LAYER* layer);

// The error "Too many layers!" (message 2375) when the document takes no further layer.
void RequireLayerRoom(KGEN_DOC* doc);
// A new layer of the document: its origin at its box's centre, attached as the root's last child
// (with undo), and with add made the current layer at the front.
void AttachNewLayer(KGEN_DOC* doc, LAYER* layer, int add);

// The layer_position command on the current layer: set (5) to number, forward (6), backward (7),
// to_front (8), to_back (9).
int cmd_layer_position(int command, int number);
// The layer_select command: the layer of the number (0), next (1) or previous (2) with wrap, first
// (3) or last (4) becomes current and selected (toggled in mark-more mode); its letters are
// deselected.
int cmd_layer_select(int which, int number);
// The layer_delete command: the current layer leaves with its letters, kept whole for undo.
int cmd_layer_delete();
void register_layer_commands();
