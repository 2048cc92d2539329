/*
 * Gives the K command language its commands for making, clearing, closing and querying documents,
 * files and drives, plus three system variables. A command from the language arrives as a KVAL
 * array; its wrapper unpacks the arguments, calls the plain C++ function and puts a result, if
 * there is one, over the first argument. The perform_ functions run the other way: they pack C++
 * arguments into KVALs and name the command by its function's address, the same address the
 * binding table holds. register_document_commands has to run before the language can find these
 * names.
 */
#include "app/DocCommands.h"

#include "app/CHILD_FRAME.h"

#include <afxapp.h>
#include <afxframe.h>
#include <afxwin.h>
#include <windows.h>

#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/FILE_LIST.h"
#include "app/PREFERENCE.h"
#include "app/TARSO_DOC.h"
#include "app/TarsoFiles.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KBindings.h"
#include "lang/KCOMMAND.h"
#include "lang/KError.h"
#include "lang/KPaths.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "scene/ROOT.h"
#include "scene/SAVED_LAYERS_CHECKPOINT_ITEM.h"

// On from the start and never cleared: hires_record's lasting effect is the glyph heap's limit.
int32_t g_hiresRecord = 1;

namespace {

// The kinds of clear.
enum { CLEAR_CURRENT, CLEAR_GRAPHIC, CLEAR_LAYERS, CLEAR_BACKGROUND, CLEAR_MACRO, CLEAR_SHADER_PRESETS,
       CLEAR_STYLE_PRESETS, CLEAR_STYLE, CLEAR_CURVE, CLEAR_SEQUENCE, CLEAR_MOTION };

// A title made new with its background kept.
void RenewKeepingBackground(KGEN_DOC* doc) {
    doc->Renew();
    doc->SetRedrawLevel(3);
}

// The title shows the default background.
void ShowDefaultBackground(KGEN_DOC* doc) {
    // A title already in mode 1 is left alone, so repeating the clear marks no changed box and
    // asks for no redraw.
    if (doc->m_backgroundMode == 1)
        return;
    doc->m_backgroundMode = 1;
    KGEN_DOC::AddChangedBox(doc, CANVAS::Current());
    doc->SetRedrawLevel(2);
}

// Closes the document's window as the user does; a document without one is asked the same way.
void CloseAsUser(TARSO_DOC* doc) {
    if (CFrameWnd* frame = doc->GetFrame()) {
        CloseFrameAsUser(frame);
        return;
    }
    // A refusal from CanCloseFrame, such as a cancelled save prompt, leaves the document open.
    if (doc->CanCloseFrame(nullptr))
        doc->OnCloseDocument();
}

// Takes its text by value because MakeLower works in place; the caller's string keeps its case.
CString Lower(CString text) {
    text.MakeLower();
    return text;
}

// All functions work on the one path that the document manager builds from name, directory and
// type. The kind of result depends on the function: a number for exists and size, a text for next,
// increment or date. A code without a case hands back the KVAL as it was constructed.
KVAL cmd_file_util(const char* file, int function, const char* directory, int type) {
    KVAL result;
    CString path = GetDocManager()->MakeFileName(file, directory, type);
    switch (function) {
    case 0:  // exists
        kval_set_int(FileExists(path) ? 1 : 0, &result);
        break;
    case 1:  // next
    case 2: {  // previous
        // The path helpers rewrite the string they are given, so folder, extension and title each
        // start from a fresh copy of the path. The pattern is joined without separators: the
        // folder must bring its closing backslash and the extension its dot.
        CString folder = path;
        path_directory(folder, FALSE);
        CString extension = path;
        path_extension(extension);
        FILE_LIST list(folder + "*" + extension, "", "", FILE_LIST_MASK);
        CString title = path;
        path_file_title(title);
        // Mode 2 looks for the name after the title and -2 for the one before it, the same codes
        // FILE_LIST_EDIT steps with.
        list.SetIndex(list.Find(title, function == 1 ? 2 : -2));
        kval_set_string(Lower(list.CurrentPath()), &result);
        break;
    }
    case 3:  // increment
    case 4:  // decrement
        // Only the text of the path changes here; nothing checks whether a file of the new name
        // exists.
        if (function == 3)
            path_increment_number(path);
        else
            path_decrement_number(path);
        kval_set_string(Lower(path), &result);
        break;
    case 5: {  // size
        CFile opened;
        // Denying nothing to others lets a file be measured while another program has it open. A
        // file that can't be opened gives 0, the same answer as an empty one.
        const BOOL readable = opened.Open(path, CFile::modeRead | CFile::shareDenyNone);
        kval_set_int(readable ? static_cast<int32_t>(opened.GetLength()) : 0, &result);
        break;
    }
    case 7:  // comment
        kval_set_string("", &result);
        break;
    case 8:  // date
        kval_set_string(FileDateText(path), &result);
        break;
    case 9:   // has_bitmap
    case 10:  // has_glyphs
        kval_set_int(0, &result);
        break;
    default:  // type: no result
        break;
    }
    return result;
}

KVAL cmd_device_util(const char* name, int function) {
    KVAL result;
    CString root(name ? name : "");
    path_drive(root);
    // The Windows volume calls want a root such as "C:\", so the backslash goes back on after the
    // path is cut down to its drive.
    root += "\\";
    if (function == 5) {
        char label[261] = "";
        if (!GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
            label[0] = 0;
        kval_set_string(label, &result);
        return result;
    }
    DWORD sectors = 0, bytes = 0, freeClusters = 0, totalClusters = 0;
    const BOOL known = GetDiskFreeSpaceA(root, &sectors, &bytes, &freeClusters, &totalClusters);
    // Computed in double because byte counts outgrow 32 bits: 8 sectors of 512 bytes make a
    // 4096-byte cluster, and 2,000,000 of those are 8,192,000,000 bytes.
    const double cluster = static_cast<double>(sectors) * bytes;
    double value = 0;
    switch (function) {
    case 1:  // percent
        // With 1000 clusters of which 250 are free this gives 75. The test of the total also keeps
        // a drive reporting no clusters from dividing by zero.
        value = known && totalClusters ? (static_cast<double>(totalClusters) - freeClusters) * 100.0 / totalClusters : 0;
        break;
    case 2:  // used
        // An unreadable drive gives -1 for used and free space, which sets it apart from a true 0;
        // percent and capacity give 0 instead.
        value = known ? cluster * (static_cast<double>(totalClusters) - freeClusters) : -1;
        break;
    case 3:  // free
        value = known ? cluster * freeClusters : -1;
        break;
    default:  // capacity
        value = known ? cluster * totalClusters : 0;
        break;
    }
    kval_set_double(value, &result);
    return result;
}

// Hands a result over to an argument slot without duplicating it. The slot's old value is cleared
// first, then the fields are copied, and Forget makes the local KVAL let go so that its destructor
// doesn't release what the slot now holds. Call it only once the command is done with its
// arguments, since slot 0 still carries the first of them.
void MoveInto(KVAL* slot, KVAL& value) {
    kval_clear(slot);
    slot->CopyFieldsFrom(value);
    value.Forget();
}

// ---- wrappers ----
int cmd_file_info_wrapper(KVAL* a, int) {
    kval_set_int(cmd_file_info(kval_chars(&a[0]), kval_int(&a[1])), &a[0]);
    return 0;
}

int cmd_file_new_wrapper(KVAL* a, int) {
    kval_set_int(cmd_file_new(kval_int(&a[0]), kval_int(&a[1])), &a[0]);
    return 0;
}

int cmd_file_close_wrapper(KVAL* a, int) {
    kval_set_int(cmd_file_close(kval_int(&a[0]), kval_int(&a[1]), kval_int(&a[2]), kval_int(&a[3])), &a[0]);
    return 0;
}

int cmd_clear_wrapper(KVAL* a, int) {
    cmd_clear(kval_int(&a[0]), kval_int(&a[1]));
    return 0;
}

int cmd_file_util_wrapper(KVAL* a, int) {
    KVAL result = cmd_file_util(kval_chars(&a[0]), kval_int(&a[1]), kval_chars(&a[2]), kval_int(&a[3]));
    MoveInto(&a[0], result);
    return 0;
}

int cmd_device_util_wrapper(KVAL* a, int) {
    KVAL result = cmd_device_util(kval_chars(&a[0]), kval_int(&a[1]));
    MoveInto(&a[0], result);
    return 0;
}

int cmd_hires_record() {
    g_hiresRecord = 1;
    GetGlyphMgr()->EnableHeapLimit(0);
    return 0;
}

// ---- system variables ----
int sysvar_version_get(KVAL* value, SYSVAR_DESC*) {
    kval_set_string(GetVersionText(), value);
    return 1;
}

int sysvar_current_dir_get(KVAL* value, SYSVAR_DESC*) {
    char directory[261] = "";
    const DWORD n = GetCurrentDirectoryA(sizeof directory, directory);
    // On a buffer that is too small the call returns the size it needs, not a failure code, so
    // both 0 and a count of 261 or more end in an empty text.
    if (n == 0 || n >= sizeof directory)
        directory[0] = 0;
    kval_set_string(Lower(directory), value);
    return 1;
}

int sysvar_current_dir_set(KVAL* value, SYSVAR_DESC*) { return SetCurrentDirectoryA(kval_string(value)) ? 1 : 0; }

int sysvar_working_dir_get(KVAL* value, SYSVAR_DESC*) {
    kval_set_string(Lower(GetDocManager()->GetDirectoryText()), value);
    return 1;
}

// The address serves as the command's identity: perform_cmd is given the same cast of the same
// function, so a routine replaced here must be replaced in its perform_ function too.
#define ROUTINE(fn) reinterpret_cast<const void*>(&fn)
const K_BINDING kDocumentBindings[] = {
    {"file_info", cmd_file_info_wrapper, ROUTINE(cmd_file_info), nullptr},
    {"file_new", cmd_file_new_wrapper, ROUTINE(cmd_file_new), nullptr},
    {"file_close", cmd_file_close_wrapper, ROUTINE(cmd_file_close), nullptr},
    {"clear", cmd_clear_wrapper, ROUTINE(cmd_clear), nullptr},
    {"file_util", cmd_file_util_wrapper, ROUTINE(cmd_file_util), nullptr},
    {"device_util", cmd_device_util_wrapper, ROUTINE(cmd_device_util), nullptr},
    {"hires_record", nullptr, ROUTINE(cmd_hires_record), cmd_hires_record},
    {nullptr, nullptr, nullptr, nullptr}};
#undef ROUTINE

}  // namespace

int cmd_file_info(const char*, int) { return 0; }

// Both refusals look at the resolved and normalised type, so a type that merely resolves to 6 or 1
// is caught as well. CreateDoc still receives the type as the caller gave it.
int cmd_file_new(int type, int channel) {
    const int resolved = NormalizeDocType(GetDocManager()->ResolveType(type));
    CString message;
    if (resolved == 6 && GetDocManager()->CountDocs(6) > 0) {
        load_string(message, 2173);
        k_error("%s", static_cast<LPCSTR>(message));
    }
    if (resolved == 1) {
        load_string(message, 2174);
        k_error("%s", static_cast<LPCSTR>(message));
    }
    return GetDocManager()->CreateDoc(type, 0, channel, TRUE) ? 1 : 0;
}

int cmd_file_close(int type, int number, int channel, int all) {
    // The matches are gathered before the first window closes, because closing removes documents
    // from the set the iterator is walking. The count returned is of documents asked, including
    // those the user chose to keep open.
    std::vector<TARSO_DOC*> closing;
    DOC_ITERATOR docs(type, number, channel, !all, "");
    while (TARSO_DOC* doc = docs.Next())
        closing.push_back(doc);
    for (TARSO_DOC* doc : closing)
        CloseAsUser(doc);
    return static_cast<int>(closing.size());
}

// Translates the kind of clear into a document type, finds that document, offers to save it, and
// then empties it in one of three ways. The kinds are plain numbers in the command's argument, so
// their order in the enum is part of the interface: kind 4, the macro, looks for type 2.
void cmd_clear(int type, int doc) {
    int find = 0;
    switch (type) {
    case CLEAR_MACRO:
        find = 2;
        break;
    case CLEAR_SHADER_PRESETS:
        find = 8;
        break;
    case CLEAR_STYLE_PRESETS:
        find = 6;
        break;
    case CLEAR_STYLE:
        find = 3;
        break;
    case CLEAR_CURVE:
        find = 7;
        break;
    case CLEAR_SEQUENCE:
        find = 13;
        break;
    case CLEAR_MOTION:
        find = 16;
        break;
    case CLEAR_GRAPHIC:
    case CLEAR_LAYERS:
    case CLEAR_BACKGROUND:
        // The doc argument counts only for these three kinds, where -1 stands for type 1; the
        // others ignore it.
        find = doc == -1 ? 1 : doc;
        break;
    default:
        find = 0;
        break;
    }
    TARSO_DOC* target = GetDocManager()->FindDoc(find, 1);
    if (!target)
        return;
    // With the preference on, cancelling the save prompt ends the command before anything is
    // recorded or changed.
    if (GetPreference()->m_promptIfClearing && !target->SaveModified())
        return;
    // Null for a document that isn't a title; a layers or background clear then falls through to
    // the full clear below.
    auto* title = dynamic_cast<KGEN_DOC*>(target);
    if (type == CLEAR_LAYERS && title) {
        CWaitCursor wait;
        // The checkpoint has to come before the renewal, while the layers it saves still exist.
        CheckpointLayers(title);
        RenewKeepingBackground(title);
        return;
    }
    if (type == CLEAR_BACKGROUND && title) {
        CWaitCursor wait;
        record_background_shader();
        ShowDefaultBackground(title);
        return;
    }
    // Recorded while the document still has its contents; after OnNewDocument there would be
    // nothing left to bring back.
    record_saved_doc(target);
    target->OnNewDocument();
    // The style's transform goes back with the current title.
    if (title && title == FindCurrentKgenDoc()) {
        KCOMMAND* fontEdit = find_command("font_edit");
        // The text is evaluated only when font_edit is known and has a routine behind it, so a
        // clear also works where that command isn't available.
        if (fontEdit && fontEdit->GetDesc() && fontEdit->GetDesc()->routine) {
            CString text;
            format_string(text, "font_edit %s", "rotate=0. skew=0.");
            eval_command_text(text);
        }
    }
}

// The slots must follow the order in which cmd_file_close_wrapper reads them: type, number,
// channel, all.
intptr_t perform_file_close(int flags, int type, int number, int channel, int all) {
    KVAL args[4];
    kval_set_int(type, &args[0]);
    kval_set_int(number, &args[1]);
    kval_set_int(channel, &args[2]);
    kval_set_int(all, &args[3]);
    return perform_cmd(flags, reinterpret_cast<const void*>(&cmd_file_close), args, 4);
}

intptr_t perform_file_info(int flags, const char* name, int searchpath) {
    KVAL args[2];
    // A null name is turned into an empty text before it becomes an argument.
    kval_set_string(name ? name : "", &args[0]);
    kval_set_int(searchpath, &args[1]);
    return perform_cmd(flags, reinterpret_cast<const void*>(&cmd_file_info), args, 2);
}

intptr_t perform_file_new(int flags, int type, int channel) {
    KVAL args[2];
    kval_set_int(type, &args[0]);
    kval_set_int(channel, &args[1]);
    return perform_cmd(flags, reinterpret_cast<const void*>(&cmd_file_new), args, 2);
}

intptr_t perform_clear(int flags, int type, int doc) {
    KVAL args[2];
    kval_set_int(type, &args[0]);
    kval_set_int(doc, &args[1]);
    return perform_cmd(flags, reinterpret_cast<const void*>(&cmd_clear), args, 2);
}

// Of the three variables only current_dir has a setter; version and working_dir are plugged in
// with null in that place.
void register_document_commands() {
    k_plug_commands(kDocumentBindings);
    k_plug_sysvar("version", sysvar_version_get, nullptr, nullptr);
    k_plug_sysvar("current_dir", sysvar_current_dir_get, sysvar_current_dir_set, nullptr);
    k_plug_sysvar("working_dir", sysvar_working_dir_get, nullptr, nullptr);
}
