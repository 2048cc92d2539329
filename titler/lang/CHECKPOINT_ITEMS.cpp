/*
 * Holds the undo records for documents, nodes, selection, cursor and windows. A record_ function
 * returns at once unless a step is open; otherwise it fills a new item and calls Record, which
 * runs Capture and hands the item to the undo manager. Serialize carries the item to and from the
 * undo file, and Undo puts its part of the state back. Nodes are found again by their place in
 * depth-first order, not by pointer, so a record relies on newer ones being undone first to bring
 * the tree back to the shape it was recorded in.
 */
#include "lang/CHECKPOINT_ITEMS.h"

#include <cstring>
#include <map>
#include <vector>

#include "app/CHANNEL_MANAGER.h"
#include "app/DOC_MANAGER.h"
#include "app/DocCommands.h"
#include "app/LAYOUT_LIST.h"
#include "app/PRESETS_DOC.h"
#include "app/TARSO_DOC.h"
#include "lang/ARCHIVE.h"
#include "lang/KClass.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"
#include "lang/UNDOER.h"
#include "render/KGEN_DOC.h"
#include "render/SHADER.h"
#include "scene/DNODE.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/TABLIST.h"

// Defines the runtime class with schema 1, the KCLASS record with its tag, and the constructor
// that passes this record to the base. The kinds listed below are the same ones that
// register_checkpoint_kclasses registers; keep the two lists in step.
#define ITEM(kind, tag)                                            \
    IMPLEMENT_SERIAL(kind, CHECKPOINT_ITEM, 1)                     \
    IMPLEMENT_KCLASS(kind, tag)                                    \
    kind::kind() : CHECKPOINT_ITEM(KCLASS_RECORD(kind)) {}

ITEM(ACTIVE_DOC_CHECKPOINT_ITEM, "ckp6")
ITEM(CLOSED_DOC_CHECKPOINT_ITEM, "ck13")
ITEM(CURSOR_CHECKPOINT_ITEM, "ckp1")
ITEM(DELETE_NODES_CHECKPOINT_ITEM, "ckp4")
ITEM(DOC_MODIFIED_CHECKPOINT_ITEM, "ckp5")
ITEM(SAVED_DOC_CHECKPOINT_ITEM, "ckp7")
ITEM(DOC_TO_CLOSE_CHECKPOINT_ITEM, "ck11")
ITEM(SAVED_NODES_CHECKPOINT_ITEM, "ckp3")
ITEM(PRESET_SELECT_CHECKPOINT_ITEM, "ckp8")
ITEM(SELECTED_CHECKPOINT_ITEM, "ckp2")
ITEM(SWAP_CHECKPOINT_ITEM, "ck18")
ITEM(SAVED_BACKGROUND_SHADER_CHECKPOINT_ITEM, "ck10")
ITEM(TABLIST_CHECKPOINT_ITEM, "ck16")
ITEM(TOOLBAR_CHECKPOINT_ITEM, "ck15")
#undef ITEM

void register_checkpoint_kclasses() {
    register_kclass(KCLASS_RECORD(ACTIVE_DOC_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(CLOSED_DOC_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(CURSOR_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(DELETE_NODES_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(DOC_MODIFIED_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(SAVED_DOC_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(DOC_TO_CLOSE_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(SAVED_NODES_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(PRESET_SELECT_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(SELECTED_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(SWAP_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(TOOLBAR_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(SAVED_BACKGROUND_SHADER_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(TABLIST_CHECKPOINT_ITEM));
}

// The form in the archive is a 32-bit length and then that many bytes. Loading replaces what the
// file held and leaves its position at the start, ready to be read.
void memfile_serialize(MEMFILE& file, CArchive& ar) {
    if (ar.IsStoring()) {
        int32_t length = static_cast<int32_t>(file.GetLength());
        std::vector<BYTE> bytes(static_cast<size_t>(length));
        file.SeekToBegin();
        if (length && file.Read(bytes.data(), static_cast<UINT>(length)) != static_cast<UINT>(length))
            AfxThrowArchiveException(CArchiveException::generic);
        ar << length;
        if (length)
            ar.Write(bytes.data(), static_cast<UINT>(length));
        return;
    }
    int32_t length = 0;
    ar >> length;
    // Refused before the casts below, where -1 would become a huge unsigned size.
    if (length < 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    ar.EnsureRemaining(static_cast<ULONGLONG>(length));
    std::vector<BYTE> bytes(static_cast<size_t>(length));
    if (length && ar.Read(bytes.data(), static_cast<UINT>(length)) != static_cast<UINT>(length))
        AfxThrowArchiveException(CArchiveException::endOfFile);
    // The old contents are cut off first; otherwise a shorter load would leave their tail behind
    // the new bytes.
    file.SetLength(0);
    file.SeekToBegin();
    if (length)
        file.Write(bytes.data(), static_cast<UINT>(length));
    file.SeekToBegin();
}

namespace {

// The nodes of the current graphic document's tree in depth-first order from its ROOT.
KNODE* TreeStart() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    return doc ? doc->GetRoot() : nullptr;
}

// An object kept in a memory file through a typed pointer (nothing for none), and read back.
template <class T>
void StoreInFile(MEMFILE& file, T* object) {
    // No object leaves the file empty, and LoadFromFile takes a length of 0 as a null pointer. The
    // two must keep to this together.
    if (!object)
        return;
    CArchive ar(&file, CArchive::store, 4096);
    KPTR<T> slot(object);
    slot.Serialize(ar);
    ar.Close();
}

template <class T>
KPTR<T> LoadFromFile(MEMFILE& file) {
    KPTR<T> slot;
    if (file.GetLength() == 0)
        return slot;
    file.SeekToBegin();
    // Serializers may ask the archive for its document, so the load gets one of its own instead of
    // an open one. It is declared before the archive and therefore outlives it.
    TARSO_DOC temporary;
    ARCHIVE ar(&temporary, &file, CArchive::load, 4096);
    slot.Serialize(ar);
    ar.Close();
    return slot;
}

template <class T>
KPTR<T> NewItem() {
    // The pointer holds the item while its fields are filled in; the step takes a reference of its
    // own when Record adds it.
    return KPTR<T>(new T);
}

}  // namespace

// ---- the kinds ---------------------------------------------------------------------------------------

void ACTIVE_DOC_CHECKPOINT_ITEM::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_type << m_channel;
    else
        ar >> m_type >> m_channel;
}

// m_channel holds the document's number within its channel.
void ACTIVE_DOC_CHECKPOINT_ITEM::Undo() { cmd_view_show(m_type, m_channel, CHANNEL_ANY, 0, 1); }

void CLOSED_DOC_CHECKPOINT_ITEM::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_type << m_channel << m_mode;
        ar.Write(m_placement, sizeof m_placement);
    } else {
        ar >> m_type >> m_channel >> m_mode;
        if (ar.Read(m_placement, sizeof m_placement) != sizeof m_placement)
            AfxThrowArchiveException(CArchiveException::endOfFile);
    }
}

// The placement is stored as raw bytes, so the array must have exactly the size of the Windows
// structure.
static_assert(sizeof(WINDOWPLACEMENT) == sizeof(CLOSED_DOC_CHECKPOINT_ITEM::m_placement));

// The document comes back with its number on its channel (m_channel holds the number, m_mode the
// channel), and its frame where it stood.
void CLOSED_DOC_CHECKPOINT_ITEM::Undo() {
    TARSO_DOC* doc = GetDocManager()->CreateDoc(m_type, m_channel, m_mode, TRUE);
    CFrameWnd* frame = doc ? doc->GetFrame() : nullptr;
    if (!frame)
        return;
    WINDOWPLACEMENT placement;
    memcpy(&placement, m_placement, sizeof placement);
    // SetWindowPlacement requires the structure's own size in this field.
    placement.length = sizeof placement;
    // A document closed without a frame kept no placement.
    if (placement.rcNormalPosition.right > placement.rcNormalPosition.left)
        frame->SetWindowPlacement(&placement);
}

void CURSOR_CHECKPOINT_ITEM::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_index << m_x << m_y;
    else
        ar >> m_index >> m_x >> m_y;
}

void CURSOR_CHECKPOINT_ITEM::Undo() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    // A negative index means that no node was current when the record was made, so the present
    // cursor stays.
    if (!doc || m_index < 0)
        return;
    KNODE* node = doc->GetRoot()->NthInOrder(m_index);
    doc->SetCurrentObject(node);
    // Only a LETTER with a field has an offset to give back, the same test by which record_cursor
    // filled the pair.
    if (auto* letter = dynamic_cast<LETTER*>(node))
        if (FIELD* field = letter->GetField())
            field->MoveCursorBy(m_x, m_y);
}

void DELETE_NODES_CHECKPOINT_ITEM::Serialize(CArchive& ar) { m_indices.Serialize(ar); }

// Takes nodes out of the tree in one depth-first walk. The indices must be in ascending order,
// since only the next unused one is compared.
void DELETE_NODES_CHECKPOINT_ITEM::Undo() {
    KNODE* root = TreeStart();
    if (!root)
        return;
    int used = 0;
    int index = 0;
    for (KNODE* n = root; n && used < m_indices.GetSize(); index++) {
        // A detached subtree counts as one step of index, because its inner nodes are never
        // visited. With indices 1 and 2, node 1 goes with all its children, and the node that
        // followed the subtree is then visited as 2 and goes too. The root is never detached.
        bool detach = static_cast<int>(m_indices[used]) == index && n != root;
        // The next node is taken before the node acts; a detached node's subtree goes with it.
        KNODE* next = detach ? (n->GetNext() ? n->GetNext() : n->NextOutside(FALSE)) : n->Step('n', FALSE);
        if (detach) {
            // The place the node was drawn at is redrawn: a typed letter taken out again by undo
            // must not stay on the canvas.
            if (auto* node = dynamic_cast<DNODE*>(n))
                KGEN_DOC::AddChangedBox(GetCurrentKgenDoc(), node->GetScreenRect());
            n->Detach();
            used++;
        }
        n = next;
    }
    if (KGEN_DOC* doc = GetCurrentKgenDoc())
        doc->SetRedrawLevel(3);
}

void DOC_MODIFIED_CHECKPOINT_ITEM::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_type << m_modified << m_path;
    else
        ar >> m_type >> m_modified >> m_path;
}

// The document is looked up by type, since the record holds no pointer to it. A missing one is
// traced instead of raised, because an exception would keep the older records of the step from
// being undone.
void DOC_MODIFIED_CHECKPOINT_ITEM::Undo() {
    TARSO_DOC* doc = GetDocManager()->FindDoc(m_type, 0);
    if (!doc) {
        debug_printf("DOC_MODIFIED_CHECKPOINT_ITEM::Undo()  -  No document of type %d\n", m_type);
        return;
    }
    doc->SetModified(m_modified);
    doc->SetFileName(m_path);
}

void SAVED_DOC_CHECKPOINT_ITEM::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_type;
    else
        ar >> m_type;
    memfile_serialize(m_file, ar);
}

void SAVED_DOC_CHECKPOINT_ITEM::Capture() { m_file.Compact(); }

void SAVED_DOC_CHECKPOINT_ITEM::Undo() {
    TARSO_DOC* doc = GetDocManager()->FindDoc(m_type, 0);
    if (!doc) {
        debug_printf("SAVED_DOC_CHECKPOINT_ITEM::RestoreDoc() - No doc of type %d\n", m_type);
        return;
    }
    m_file.SeekToBegin();
    // The archive is bound to the live document, not to a temporary one as in LoadFromFile,
    // because the saved contents are read straight back into it.
    ARCHIVE ar(doc, &m_file, CArchive::load, 512);
    doc->Serialize(ar);
    doc->UpdateTitle();
    ar.Close();
    doc->SetRedrawLevel(3);
}

void DOC_TO_CLOSE_CHECKPOINT_ITEM::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_type << m_channel;
    else
        ar >> m_type >> m_channel;
}

// m_channel holds the document's number.
void DOC_TO_CLOSE_CHECKPOINT_ITEM::Undo() { cmd_file_close(m_type, m_channel, CHANNEL_ANY, 0); }

// An archive is still here only if Capture did not run or its Close failed. Abort lets go of the
// file without writing the waiting bytes. The archive goes before the document it is bound to.
SAVED_NODES_CHECKPOINT_ITEM::~SAVED_NODES_CHECKPOINT_ITEM() {
    if (m_archive) {
        m_archive->Abort();
        delete m_archive;
    }
    delete m_document;
}

void SAVED_NODES_CHECKPOINT_ITEM::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The count travels with the bytes because the file itself does not tell how many nodes
        // follow one another in it.
        ar << m_mode << m_count;
    } else {
        ar >> m_mode >> m_count;
        if (m_count < 0)
            AfxThrowArchiveException(CArchiveException::badIndex);
    }
    memfile_serialize(m_file, ar);
}

// Adds one node to the item's file. A node without a parent is refused unless it is a ROOT, since
// it has no place in the tree to be found by. Undo reads m_number as the node's depth-first
// position, so the numbers must be right before nodes are added.
void SAVED_NODES_CHECKPOINT_ITEM::AddNode(DNODE* node, int option) {
    if (!node || (!dynamic_cast<ROOT*>(node) && !node->GetParent()))
        return;
    // All nodes of the item share one archive, opened for the first node and kept open until
    // Capture.
    if (!m_archive) {
        m_document = new TARSO_DOC;
        m_archive = new ARCHIVE(m_document, &m_file, CArchive::store, 512);
    }
    // A node whose number was already taken is left out, so its first saved state is the one that
    // undo brings back.
    if (!m_numbers.insert(node->m_number).second)
        return;
    KPTR<DNODE> stored(node);
    if (node->GetFirstChild())
        stored = static_cast<DNODE*>(node->Dup());
    if (!stored)
        return;
    // The option holds for this node only. The old value is put back so that it does not carry
    // over to whatever is written next.
    int previous = ARCHIVE::SetMemFileOptionB(*m_archive, option);
    stored.Serialize(*m_archive);
    ARCHIVE::SetMemFileOptionB(*m_archive, previous);
    m_nodes.AddTail(node);
    // Counted only after the write, so a node whose write raised an exception is not expected by
    // Undo.
    m_count++;
}

// Close must come before Compact, as up to 512 bytes may still wait in the archive's buffer.
// Clearing the pointer tells the destructor that nothing is left to abort; if Close raises, the
// pointer stays and the destructor cleans up.
void SAVED_NODES_CHECKPOINT_ITEM::Capture() {
    if (m_archive) {
        m_archive->Close();
        delete m_archive;
        m_archive = nullptr;
    }
    m_file.Compact();
}

// Loads all saved nodes first and touches the tree only afterwards, so a failed load leaves the
// document as it was. Mode 1 copies settings onto nodes that are still in the tree; any other mode
// attaches the saved nodes to it again.
void SAVED_NODES_CHECKPOINT_ITEM::Undo() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return;
    // This vector keeps the loaded nodes alive, while the map holds plain pointers to them by
    // number.
    std::vector<KPTR<DNODE>> loaded;
    std::map<uint32_t, DNODE*> saved;
    {
        m_file.SeekToBegin();
        TARSO_DOC temporary;
        ARCHIVE ar(&temporary, &m_file, CArchive::load, 512);
        for (int i = 0; i < m_count; i++) {
            KPTR<DNODE> node;
            node.Serialize(ar);
            if (!node)
                KOBJ::ReportBadInput(nullptr);
            loaded.push_back(node);
            saved[node->m_number] = node;
        }
        ar.Close();
    }
    KNODE* root = doc->GetRoot();
    if (m_mode == 1) {
        // The count starts with the root as 0, so a saved node numbered 2 gives its settings to
        // the third node of the walk. Live nodes stay where they are and are not replaced.
        uint32_t counter = 0;
        for (KNODE* n = root; n; n = n->Step('n', FALSE), counter++) {
            auto found = saved.find(counter);
            auto* live = dynamic_cast<DNODE*>(n);
            if (found == saved.end() || !live)
                continue;
            live->CopySettings(*found->second);
            KOBJ::AssignId(live);
            live->Changed();
        }
    } else {
        // Here the counter is the number of the node that should follow current, so it starts at 1
        // while current is the root. Take a root, A and C with B saved as 2: number 1 is not
        // saved, so the walk steps to A; number 2 is, so B is attached to A. A saved number 3
        // would then be attached to B.
        uint32_t counter = 1;
        size_t used = 0;
        for (KNODE* current = root; current && used < saved.size(); counter++) {
            auto found = saved.find(counter);
            if (found == saved.end()) {
                current = current->Step('n', FALSE);
                continue;
            }
            DNODE* node = found->second;
            // A relation other than these three letters is attached as 'r'.
            char code = node->m_relation == 'd' || node->m_relation == 'r' || node->m_relation == 't'
                            ? node->m_relation
                            : 'r';
            current->Attach(node, code);
            KOBJ::AssignId(node);
            current = node;
            used++;
        }
    }
    doc->SetRedrawLevel(3);
}

void PRESET_SELECT_CHECKPOINT_ITEM::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_number;
    else
        ar >> m_number;
}

void PRESET_SELECT_CHECKPOINT_ITEM::Undo() {
    if (PRESETS_DOC* presets = GetPresetsDoc(0))
        PRESETS_DOC::SelectPreset(presets, m_number);
}

void SELECTED_CHECKPOINT_ITEM::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_mode;
    else
        ar >> m_mode;
    m_indices.Serialize(ar);
}

// Replaces the selection instead of adding to it: nodes missing from the list are deselected. The
// indices ascend because record_selection gathers them in the same walk, so one running position
// is enough. With 1 and 3 stored, nodes 0 and 2 are cleared and 1 and 3 set.
void SELECTED_CHECKPOINT_ITEM::Undo() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return;
    doc->m_selectionMode = 0;
    int next = 0;
    int index = 0;
    for (KNODE* n = doc->GetRoot(); n; n = n->Step('n', FALSE), index++) {
        auto* node = dynamic_cast<DNODE*>(n);
        bool selected = next < m_indices.GetSize() && static_cast<int>(m_indices[next]) == index;
        if (selected)
            next++;
        if (node)
            node->m_selected = selected;
    }
    doc->m_selectionMode = m_mode;
    // The flags were written directly into the nodes, so the count has to be made anew once they
    // are all in place.
    doc->RecountSelected();
}

// Swapping a second time brings the first arrangement back, so this record carries no state.
void SWAP_CHECKPOINT_ITEM::Undo() { GetChannelManager()->SwapChannels(); }

void SAVED_BACKGROUND_SHADER_CHECKPOINT_ITEM::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_mode;
    else
        ar >> m_mode;
    memfile_serialize(m_file, ar);
}

void SAVED_BACKGROUND_SHADER_CHECKPOINT_ITEM::Capture() { m_file.Compact(); }

void SAVED_BACKGROUND_SHADER_CHECKPOINT_ITEM::Undo() {
    // An empty file gives a null shader, which is passed on as well, to restore a background that
    // had none.
    KPTR<SHADER> shader = LoadFromFile<SHADER>(m_file);
    KGEN_DOC::SetBackgroundShader(GetCurrentKgenDoc(), shader, m_mode);
}

void TABLIST_CHECKPOINT_ITEM::Serialize(CArchive& ar) { memfile_serialize(m_file, ar); }

void TABLIST_CHECKPOINT_ITEM::Capture() { m_file.Compact(); }

void TABLIST_CHECKPOINT_ITEM::Undo() {
    KPTR<TABLIST> tablist = LoadFromFile<TABLIST>(m_file);
    KGEN_DOC* doc = GetCurrentKgenDoc();
    // The tablist goes to the field that is current at undo time, and a null one is assigned too.
    if (FIELD* field = doc ? doc->GetCurrentField(FALSE) : nullptr) {
        field->m_tablist = tablist;
        field->RequestLayout();
    }
}

void TOOLBAR_CHECKPOINT_ITEM::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_type << m_shown;
    else
        ar >> m_type >> m_shown;
}

void TOOLBAR_CHECKPOINT_ITEM::Undo() {
    // m_shown is the state the command brings about, not the earlier one, so undo does the
    // opposite.
    if (m_shown)
        cmd_view_hide(m_type, 0, CHANNEL_ANY, 0);
    else
        cmd_view_show(m_type, 0, CHANNEL_ANY, 0, 1);
}

// ---- recording -----------------------------------------------------------------------------------------

void record_active_doc(TARSO_DOC* doc) {
    if (!checkpoint_recording() || !doc)
        return;
    auto item = NewItem<ACTIVE_DOC_CHECKPOINT_ITEM>();
    item->m_type = doc->m_docType;
    item->m_channel = doc->m_number;
    item->Record();
}

// A document without a frame is recorded too (it comes back, at its default place), so that
// undoing its close never loses it.
void record_closed_doc(TARSO_DOC* doc, int number) {
    if (!checkpoint_recording() || !doc)
        return;
    CFrameWnd* frame = doc->GetFrame();
    auto item = NewItem<CLOSED_DOC_CHECKPOINT_ITEM>();
    item->m_type = doc->m_docType;
    item->m_channel = number;
    item->m_mode = doc->m_channel;
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    if (frame && frame->GetWindowPlacement(&placement))
        memcpy(item->m_placement, &placement, sizeof placement);
    item->Record();
}

void record_cursor() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!checkpoint_recording() || !doc)
        return;
    auto item = NewItem<CURSOR_CHECKPOINT_ITEM>();
    auto* current = dynamic_cast<DNODE*>(doc->GetCurrentObject());
    item->m_index = current ? current->GetTreeIndex() : -1;  // none: undo leaves the cursor
    if (auto* letter = dynamic_cast<LETTER*>(current))
        if (FIELD* field = letter->GetField()) {
            item->m_x = field->m_cursorOffset[0];
            item->m_y = field->m_cursorOffset[1];
        }
    item->Record();
}

// Records a node that undo must take out again, not one to bring back: its index is read from its
// present place in the tree, and Undo detaches what stands there.
void record_deleted_nodes(DNODE* node) {
    if (!checkpoint_recording() || !node)
        return;
    KGEN_DOC* doc = node->GetDoc();
    // The index would mean nothing in another document, as Undo walks the tree of the current one.
    if (!doc || doc != GetCurrentKgenDoc())
        return;
    record_doc_modified(doc);
    auto item = NewItem<DELETE_NODES_CHECKPOINT_ITEM>();
    item->m_indices.Add(static_cast<UINT>(node->GetTreeIndex()));
    item->Record();
}

// Records the flag and path of a document once in a step, and for the current graphic document the
// selection and cursor with them. Undone newest first, the cursor returns before the selection,
// and the flag and path come last.
void record_doc_modified(TARSO_DOC* doc) {
    // The marking call changes the step's set, so it stands last: a document is marked only when
    // its record really follows.
    if (!checkpoint_recording() || !doc || checkpoint_mark_modified_recorded(doc))
        return;
    auto item = NewItem<DOC_MODIFIED_CHECKPOINT_ITEM>();
    item->m_type = doc->m_docType;
    item->m_modified = doc->IsModified() ? 1 : 0;
    item->m_path = doc->GetPathName();
    item->Record();
    if (doc == GetCurrentKgenDoc()) {
        record_selection();
        record_cursor();
    }
}

void record_saved_doc(TARSO_DOC* doc) {
    if (!checkpoint_recording() || !doc || checkpoint_mark_doc_saved(doc))
        return;
    // Recorded before the contents and so undone after them: the flag and path are set once the
    // reload is over and cannot be upset by it.
    record_doc_modified(doc);
    auto item = NewItem<SAVED_DOC_CHECKPOINT_ITEM>();
    item->m_type = doc->GetDocType();
    doc->WriteArchive(&item->m_file);
    item->Record();
}

void record_doc_to_close(TARSO_DOC* doc) {
    if (!checkpoint_recording() || !doc)
        return;
    auto item = NewItem<DOC_TO_CLOSE_CHECKPOINT_ITEM>();
    item->m_type = doc->m_docType;
    item->m_channel = doc->m_number;
    item->Record();
}

void record_preset_select() {
    if (!checkpoint_recording())
        return;
    auto item = NewItem<PRESET_SELECT_CHECKPOINT_ITEM>();
    item->m_number = PRESETS_DOC::FindMatchingPreset(GetPresetsDoc(0));
    item->Record();
}

void record_selection() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!checkpoint_recording() || !doc)
        return;
    auto item = NewItem<SELECTED_CHECKPOINT_ITEM>();
    int index = 0;
    // The index advances for nodes that are not a DNODE too, just as in the walk of Undo, so both
    // count alike.
    for (KNODE* n = doc->GetRoot(); n; n = n->Step('n', FALSE), index++)
        if (auto* node = dynamic_cast<DNODE*>(n))
            if (node->m_selected)
                item->m_indices.Add(static_cast<UINT>(index));
    item->m_mode = doc->m_selectionMode;
    item->Record();
}

void record_swap() {
    if (!checkpoint_recording())
        return;
    NewItem<SWAP_CHECKPOINT_ITEM>()->Record();
}

void record_background_shader() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!checkpoint_recording() || !doc)
        return;
    auto item = NewItem<SAVED_BACKGROUND_SHADER_CHECKPOINT_ITEM>();
    item->m_mode = doc->m_backgroundMode;
    // The shader is written out as it is now, so later changes to the live object do not reach the
    // record.
    StoreInFile(item->m_file, doc->GetBackgroundShader());
    item->Record();
}

void record_tablist() {
    if (!checkpoint_recording())
        return;
    auto item = NewItem<TABLIST_CHECKPOINT_ITEM>();
    StoreInFile(item->m_file, GetCurrentTablist());
    item->Record();
}

void record_toolbar(int type, int shown) {
    if (!checkpoint_recording())
        return;
    auto item = NewItem<TOOLBAR_CHECKPOINT_ITEM>();
    item->m_type = type;
    item->m_shown = shown;
    item->Record();
}
