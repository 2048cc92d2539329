// The undo record kinds: each captures one part of the state just before a command changes it,
// stores itself into the undo file with its step and puts that state back in its Undo. The
// recording operations below are what the scene tree, the graphic document, the documents, the
// presets and the channels call where state is about to change; each does nothing while undo
// does not record.
#pragma once
#include <afx.h>

#include "lang/CHECKPOINT.h"
#include "lang/KOBLIST.h"
#include "lang/MEMFILE.h"
#include "lang/UINT_ARRAY.h"

class ARCHIVE;
class DNODE;
class TARSO_DOC;

// A memory file's stored form: its length n, then its n bytes (loaded at position 0).
void memfile_serialize(MEMFILE& file, CArchive& ar);

class ACTIVE_DOC_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(ACTIVE_DOC_CHECKPOINT_ITEM)
    DECLARE_KCLASS(ACTIVE_DOC_CHECKPOINT_ITEM)
public:
    ACTIVE_DOC_CHECKPOINT_ITEM();
    void Serialize(CArchive& ar) override;
    void Undo() override;
    int32_t m_type = 0;
    int32_t m_channel = 0;
};

class CLOSED_DOC_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(CLOSED_DOC_CHECKPOINT_ITEM)
    DECLARE_KCLASS(CLOSED_DOC_CHECKPOINT_ITEM)
public:
    CLOSED_DOC_CHECKPOINT_ITEM();
    void Serialize(CArchive& ar) override;
    void Undo() override;
    int32_t m_type = 0;
    int32_t m_channel = 0;
    int32_t m_mode = 0;
    BYTE m_placement[44] = {44};  // the frame's window placement, its length field 44
};

class CURSOR_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(CURSOR_CHECKPOINT_ITEM)
    DECLARE_KCLASS(CURSOR_CHECKPOINT_ITEM)
public:
    CURSOR_CHECKPOINT_ITEM();
    void Serialize(CArchive& ar) override;
    void Undo() override;
    int32_t m_index = 0;
    double m_x = 0, m_y = 0;  // a letter's cursor offset in its field
};

class DELETE_NODES_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(DELETE_NODES_CHECKPOINT_ITEM)
    DECLARE_KCLASS(DELETE_NODES_CHECKPOINT_ITEM)
public:
    DELETE_NODES_CHECKPOINT_ITEM();
    void Serialize(CArchive& ar) override;
    void Undo() override;
    UINT_ARRAY m_indices;
};

class DOC_MODIFIED_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(DOC_MODIFIED_CHECKPOINT_ITEM)
    DECLARE_KCLASS(DOC_MODIFIED_CHECKPOINT_ITEM)
public:
    DOC_MODIFIED_CHECKPOINT_ITEM();
    void Serialize(CArchive& ar) override;
    void Undo() override;
    int32_t m_type = -1;
    int32_t m_modified = 0;
    CString m_path;
};

class SAVED_DOC_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(SAVED_DOC_CHECKPOINT_ITEM)
    DECLARE_KCLASS(SAVED_DOC_CHECKPOINT_ITEM)
public:
    SAVED_DOC_CHECKPOINT_ITEM();
    void Serialize(CArchive& ar) override;
    void Undo() override;
    void Capture() override;
    int32_t m_type = 0;
    MEMFILE m_file{10000};
};

class DOC_TO_CLOSE_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(DOC_TO_CLOSE_CHECKPOINT_ITEM)
    DECLARE_KCLASS(DOC_TO_CLOSE_CHECKPOINT_ITEM)
public:
    DOC_TO_CLOSE_CHECKPOINT_ITEM();
    void Serialize(CArchive& ar) override;
    void Undo() override;
    int32_t m_type = 0;
    int32_t m_channel = 0;
};

// Nodes about to change (mode 1, put back by taking the saved settings) or about to be detached
// (mode 0, put back by attaching them again), gathered over a command. Every node keeps the
// number and relation letter the document's numbering gave it when the record was made.
class SAVED_NODES_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(SAVED_NODES_CHECKPOINT_ITEM)
    DECLARE_KCLASS(SAVED_NODES_CHECKPOINT_ITEM)
public:
    SAVED_NODES_CHECKPOINT_ITEM();
    ~SAVED_NODES_CHECKPOINT_ITEM() override;
    void Serialize(CArchive& ar) override;
    void Undo() override;
    void Capture() override;
    // Stores the node (a node with children as its bare duplicate) once per record.
    void AddNode(DNODE* node, int option);
    int32_t m_count = 0;
    int32_t m_mode = 1;
    MEMFILE m_file{10000};

private:
    ARCHIVE* m_archive = nullptr;
    TARSO_DOC* m_document = nullptr;
    KOBLIST m_nodes;
    std::set<uint32_t> m_numbers;
};

class PRESET_SELECT_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(PRESET_SELECT_CHECKPOINT_ITEM)
    DECLARE_KCLASS(PRESET_SELECT_CHECKPOINT_ITEM)
public:
    PRESET_SELECT_CHECKPOINT_ITEM();
    void Serialize(CArchive& ar) override;
    void Undo() override;
    int32_t m_number = 0;
};

class SELECTED_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(SELECTED_CHECKPOINT_ITEM)
    DECLARE_KCLASS(SELECTED_CHECKPOINT_ITEM)
public:
    SELECTED_CHECKPOINT_ITEM();
    void Serialize(CArchive& ar) override;
    void Undo() override;
    UINT_ARRAY m_indices;
    int32_t m_mode = 0;
};

class SAVED_BACKGROUND_SHADER_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(SAVED_BACKGROUND_SHADER_CHECKPOINT_ITEM)
    DECLARE_KCLASS(SAVED_BACKGROUND_SHADER_CHECKPOINT_ITEM)
public:
    SAVED_BACKGROUND_SHADER_CHECKPOINT_ITEM();
    void Serialize(CArchive& ar) override;
    void Undo() override;
    void Capture() override;
    int32_t m_mode = 0;
    MEMFILE m_file{10000};  // the shader, empty when there was none
};

class TABLIST_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(TABLIST_CHECKPOINT_ITEM)
    DECLARE_KCLASS(TABLIST_CHECKPOINT_ITEM)
public:
    TABLIST_CHECKPOINT_ITEM();
    void Serialize(CArchive& ar) override;
    void Undo() override;
    void Capture() override;
    MEMFILE m_file{10000};  // the tab list, empty when there was none
};

class SWAP_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(SWAP_CHECKPOINT_ITEM)
    DECLARE_KCLASS(SWAP_CHECKPOINT_ITEM)
public:
    SWAP_CHECKPOINT_ITEM();
    void Undo() override;
};

class TOOLBAR_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(TOOLBAR_CHECKPOINT_ITEM)
    DECLARE_KCLASS(TOOLBAR_CHECKPOINT_ITEM)
public:
    TOOLBAR_CHECKPOINT_ITEM();
    void Serialize(CArchive& ar) override;
    void Undo() override;
    int32_t m_type = -1;
    int32_t m_shown = 0;
};

// ---- recording operations ------------------------------------------------------------------------
void record_active_doc(TARSO_DOC* doc);
// number: the number the document had in its channel before it gave it up.
void record_closed_doc(TARSO_DOC* doc, int number);
void record_cursor();
void record_deleted_nodes(DNODE* node);
void record_doc_modified(TARSO_DOC* doc);
void record_saved_doc(TARSO_DOC* doc);
void record_doc_to_close(TARSO_DOC* doc);
void record_preset_select();
void record_selection();
void record_swap();
void record_background_shader();
void record_tablist();
void record_toolbar(int type, int shown);

void register_checkpoint_kclasses();
