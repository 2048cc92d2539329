// The executor: building and re-binding a command's ACTION, its K text, running it with echo
// and undo checkpoint, running K text, and the synchronous run of an action list.
#include <cmath>
#include <cstring>
#include <vector>

#include "app/TARSO_EXCEPTION.h"
#include "lang/ACTION.h"
#include "lang/KBinding.h"
#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KKinds.h"
#include "lang/KLexer.h"
#include "lang/KPARAM.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KSysvars.h"
#include "lang/KStrings.h"
#include "lang/KTemp.h"
#include "lang/KValues.h"
#include "lang/PGM.h"
#include "lang/UNDOER.h"

namespace {

// Decides whether an argument counts as left out. The integer marker K_NOVAL_INT is let through
// for an object parameter, because new_command_action reads it there as an explicit null object. A
// value that is itself a null object counts as left out for every type.
bool Unsupplied(const KVAL& v, int type) {
    if (v.type == KV_UNDEF)
        return true;
    if (v.type == KV_INT && v.payload.i == K_NOVAL_INT && type != KV_OBJ)
        return true;
    if (v.type == KV_DOUBLE && v.payload.d == K_NOVAL_REAL)
        return true;
    if (v.IsNullObject())
        return true;
    return false;
}

// With PA_COMMAND_GIVEN the pointer already is the KCOMMAND; otherwise it is a C routine that has
// to be looked up. A routine that no table row names raises a runtime error.
KCOMMAND* CommandOf(int flags, const void* first) {
    if (flags & PA_COMMAND_GIVEN)
        return static_cast<KCOMMAND*>(const_cast<void*>(first));
    KCOMMAND* command = find_command_by_routine(first);
    if (!command)
        k_runtime_error("command: C routine not a command!!!");
    return command;
}

}  // namespace

// Searches the registry tables first and then the statement table, which ends at a row with a null
// name; the first match wins. The null test comes first because a null routine would otherwise
// match a row that has no routine.
KCOMMAND* find_command_by_routine(const void* routine) {
    if (!routine)
        return nullptr;
    build_command_registry();
    for (int t = 0; t < K_TABLE_COUNT; t++) {
        CMD_DESC* rows = command_table(t);
        for (int i = 0; i < command_table_rows(t); i++)
            if (rows[i].routine == routine)
                return rows[i].command;
    }
    for (CMD_DESC* row = statement_table(); row->name; row++)
        if (row->routine == routine)
            return row->command;
    return nullptr;
}

// Binds arguments by position: the first ones go to the plain parameters in child order, and what
// is left over goes to the list parameter wherever that stands among them. With two plain
// parameters and five arguments, three become list values.
ACTION* new_command_action(int flags, KCOMMAND* command, const KVAL* args, int count) {
    std::vector<KPARAM*> plain;
    KPARAM* listParam = nullptr;
    for (KNODE* n = command->GetFirstChild(); n; n = n->GetNext())
        if (auto* p = kobj_as_param(n)) {
            if (param_flags(p) & PARAM_LIST)
                listParam = p;
            else
                plain.push_back(p);
        }
    int listValues = count > static_cast<int>(plain.size()) ? count - static_cast<int>(plain.size()) : 0;
    // There is at least one slot beyond the plain parameters. Two plain parameters and no list
    // values give three slots, of which two are filled; the spare one is cut off or marked at the
    // end.
    auto* action = new ACTION(ACTION_COMMAND, static_cast<int>(plain.size()) + (listValues ? listValues : 1));
    action->m_command = command;
    int used = 0;
    for (size_t i = 0; i < plain.size(); i++) {
        KPARAM* p = plain[i];
        int type = kparam_value_type(param_flags(p));
        KVAL& slot = action->GetValues()[used];
        const KVAL* arg = static_cast<int>(i) < count ? &args[i] : nullptr;
        // An enum argument has one more way to be left out, the integer -1, which Unsupplied does
        // not test for.
        bool missing = !arg || Unsupplied(*arg, type) ||
                       (type == KV_ENUM && arg->type == KV_INT && arg->payload.i == -1);
        if (missing) {
            // With PA_STORED_VALUES the parameter's stored value may stand in, and having neither
            // that nor a default is an error. Without the flag the plain default is taken, even if
            // it is undefined.
            if (flags & PA_STORED_VALUES) {
                kparam_value_or_default(p, &slot);
                if (slot.type == KV_UNDEF)
                    k_error("exec command: unsupplied param '%s'", static_cast<LPCSTR>(p->GetName()));
            } else {
                kparam_default_value(p, &slot);
            }
        } else if (type == KV_OBJ && arg->type == KV_INT && arg->payload.i == K_NOVAL_INT) {
            // The marker stands for an explicit null object, which is supplied.
            kval_set_object(nullptr, &slot);
        } else {
            kval_copy(arg, &slot);
            // An action that is built but not run carries the keyword's name in place of its
            // number.
            if (type == KV_ENUM && (flags & PA_BUILD_ONLY) && slot.type == KV_INT)
                kval_set_string(kwtab_name(param_choices(p), slot.payload.i), &slot);
        }
        slot.paramIndex = static_cast<BYTE>(p->GetIndex());
        used++;
    }
    for (int k = 0; listParam && k < listValues; k++) {
        KVAL& slot = action->GetValues()[used++];
        kval_copy(&args[plain.size() + static_cast<size_t>(k)], &slot);
        slot.paramIndex = static_cast<BYTE>(listParam->GetIndex());
    }
    // A built action keeps just the filled slots. One about to run keeps the spare slot under
    // index 255, which rebind_action does not count as a leftover value.
    if (flags & PA_BUILD_ONLY)
        action_truncate(action, used);
    else if (used < action->GetCount())
        action->GetValues()[used].paramIndex = 255;
    return action;
}

// Makes a new action with the values in the command's parameter order, each plain one converted or
// defaulted and then checked. Matching goes by paramIndex, so the order of the values in the given
// action matters only within a list.
ACTION* rebind_action(int flags, ACTION* action) {
    (void)flags;
    KCOMMAND* command = action->GetCommand();
    if (!command)
        k_runtime_error("Action has no KCOMMAND??");
    std::vector<KVAL> bound;
    bound.reserve(static_cast<size_t>(action->GetCount()));
    std::vector<bool> used(static_cast<size_t>(action->GetCount()), false);
    for (KNODE* n = command->GetFirstChild(); n; n = n->GetNext()) {
        auto* p = kobj_as_param(n);
        if (!p)
            continue;
        bool found = false;
        // A list parameter collects every value with its index, while any other takes the first
        // and stops. A second value for a plain parameter therefore stays unused and ends in the
        // "too many parameters!!" error below.
        for (int i = 0; i < action->GetCount(); i++) {
            KVAL& v = action->GetValues()[i];
            if (used[static_cast<size_t>(i)] || v.paramIndex != p->GetIndex())
                continue;
            used[static_cast<size_t>(i)] = true;
            found = true;
            KVAL converted;
            kparam_convert(p, &v, &converted);
            kparam_check_value(p, &converted);
            bound.push_back(converted);
            if (!(param_flags(p) & PARAM_LIST))
                break;
        }
        if (!found) {
            KVAL v;
            // A stored value is used just when the action was marked for it and the parameter
            // really holds one; otherwise the default applies.
            if ((action->m_kind & ACTION_STORED_VALUES) && p->m_value.type != KV_UNDEF)
                kparam_value_or_default(p, &v);
            else
                kparam_default_value(p, &v);
            // An empty list is legal, so an undefined default adds no value and is not checked.
            if (param_flags(p) & PARAM_LIST) {
                if (v.type != KV_UNDEF)
                    bound.push_back(v);
                continue;
            }
            kparam_check_value(p, &v);
            bound.push_back(v);
        }
    }
    for (size_t i = 0; i < used.size(); i++)
        if (!used[i] && action->GetValues()[i].paramIndex != 255)
            k_runtime_error("too many parameters!!");
    auto* fresh = new ACTION(ACTION_COMMAND, static_cast<int>(bound.size()));
    fresh->m_command = command;
    fresh->m_position = action->m_position;
    for (size_t i = 0; i < bound.size(); i++)
        kval_copy(&bound[i], &fresh->GetValues()[i]);
    return fresh;
}

// Does the same in place, for callers that hold on to the action's pointer. An action without a
// command is left as it is, whereas the two-argument form raises an error for it.
void rebind_action(ACTION* action) {
    if (!action || !action->GetCommand())
        return;
    ACTION* fresh = rebind_action(0, action);
    KPTR<ACTION> hold(fresh);
    // Position and kind are saved before TakeContents and put back after it, because fresh was
    // made with the bare kind ACTION_COMMAND and lacks marks such as ACTION_STORED_VALUES.
    int position = action->m_position;
    BYTE kind = action->m_kind;
    action->TakeContents(fresh);
    action->m_position = position;
    action->m_kind = kind;
}

CString action_text(int flags, ACTION* action);

CString action_text(ACTION* action, int flags) { return action_text(flags, action); }

namespace {
// In learn mode an object held by a variable stays in the text even when the parameter's default
// (a system variable that can be set) holds it now: the listing must not depend on that default.
bool LearnKeeps(KPARAM* p, const KVAL& v) {
    if (!kframe_learn_mode() || v.type != KV_OBJ || !v.payload.object || !kobj_owner_var(v.payload.object))
        return false;
    if (!(param_flags(p) & PARAM_NAMED_DEFAULT) || !p->GetDesc() || !p->GetDesc()->defaultValue)
        return false;
    // A named default counts here just when its system variable has a setter; without one the
    // default cannot be set to another object.
    SYSVAR_DESC* row = find_named_value(static_cast<const char*>(p->GetDesc()->defaultValue), 0);
    return row && row->setter;
}

// Tells action_text whether a value may be left out of the text. An undefined default matches
// nothing but an undefined value.
bool EqualsDefault(KPARAM* p, const KVAL& v) {
    KVAL d;
    kparam_default_value(p, &d);
    if (d.type == KV_UNDEF)
        return v.type == KV_UNDEF;
    KVAL a, b;
    kval_copy(&v, &a);
    kval_copy(&d, &b);
    // Objects compare by identity, so two separate objects with the same contents are different
    // here.
    if (a.type == KV_OBJ || b.type == KV_OBJ)
        return a.type == b.type && a.payload.object == b.payload.object;
    if (a.IsNullObject() || b.IsNullObject())
        return a.IsNullObject() == b.IsNullObject();
    if (a.type != b.type) {
        // An integer and a real compare as numbers: 2 matches 2.0 but not 2.5. Two values of the
        // same type skip this and go to kval_equal.
        if ((a.type == KV_INT || a.type == KV_DOUBLE) && (b.type == KV_INT || b.type == KV_DOUBLE)) {
            return std::fabs((a.type == KV_INT ? a.payload.i : a.payload.d) -
                             (b.type == KV_INT ? b.payload.i : b.payload.d)) <= 1e-12;
        }
        return false;
    }
    return kval_equal(&a, &b) != 0;
}
}  // namespace

namespace {
// The flags of the K text being written, for the objects whose re-creating action depends on who
// the text is for (the recorder, the channel echo).
thread_local int g_textFlags = 0;
}  // namespace

// Reads 0 unless an action_text call is in progress on this thread.
int k_text_flags() { return g_textFlags; }

// Writes the command name and then the values that differ from their defaults. A value is
// positional as long as nothing before it was left out, and named from then on. An action without
// a command gives an empty string.
CString action_text(int flags, ACTION* action) {
    KCOMMAND* command = action ? action->GetCommand() : nullptr;
    if (!command)
        return CString();
    // Flags are added to those of an outer action_text, so text written for a nested object sees
    // both sets. The destructor restores the old value even when writing a parameter throws.
    struct FlagsInForce {
        int saved;
        explicit FlagsInForce(int f) : saved(g_textFlags) { g_textFlags |= f; }
        ~FlagsInForce() { g_textFlags = saved; }
    } inForce(flags);
    CString text = command->GetName();
    bool keywords = (flags & PA_KEYWORDS) != 0;
    int expected = 0;
    std::vector<KPARAM*> params;
    for (KNODE* n = command->GetFirstChild(); n; n = n->GetNext())
        if (auto* p = kobj_as_param(n))
            params.push_back(p);
    KPARAM* listParam = kcommand_list_param(command);
    bool afterList = false;
    // The list values go last, so that the positional values before them bind as written; the
    // first of them is named when anything before the list parameter was left out.
    CString listText;
    for (KPARAM* p : params) {
        int index = p->GetIndex();
        if (p == listParam) {
            bool first = true;
            for (int i = 0; i < action->GetCount(); i++) {
                const KVAL& v = action->GetValues()[i];
                if (v.paramIndex != index)
                    continue;
                // Just the first list value can carry the parameter's name; the rest follow it
                // bare. A switch is never named.
                bool keyword = first && (keywords || index != expected) &&
                               !(param_flags(p) & PARAM_SWITCH);
                // Each value is preceded by a break mark. It stays in the text under
                // PA_KEEP_MARKS; otherwise str_unmark_breaks deals with it before the text is
                // returned.
                listText += '\x04';
                listText += param_value_to_text(p, &v, keyword ? 1 : 0);
                first = false;
            }
            afterList = true;
            continue;
        }
        bool wrote = false;
        for (int i = 0; i < action->GetCount(); i++) {
            const KVAL& v = action->GetValues()[i];
            if (v.paramIndex != index)
                continue;
            // Leaving here with wrote still false makes every later non-switch value named. If
            // indexes 0 and 2 are written and 1 equals its default, 0 goes out by position and 2
            // with its name.
            if (!(param_flags(p) & PARAM_ALWAYS_WRITTEN) && !LearnKeeps(p, v) && EqualsDefault(p, v))
                break;
            // A plain parameter that comes after the list parameter is named too, since the list
            // text is moved behind it and its position no longer tells which parameter it is.
            bool keyword = keywords || afterList || index != expected;
            if (param_flags(p) & PARAM_SWITCH)
                keyword = false;
            text += '\x04';
            text += param_value_to_text(p, &v, keyword ? 1 : 0);
            wrote = true;
            break;
        }
        if (wrote && index == expected)
            expected++;
        else if (!wrote)
            keywords = true;
    }
    text += listText;
    if (!(flags & PA_KEEP_MARKS))
        str_unmark_breaks(text);
    return text;
}

// ---- running a call -------------------------------------------------------------------------------------

intptr_t perform_argaction(int flags, char* textOut, int size, const void* first, const KVAL* args,
                           int count) {
    // Building alone neither runs, records nor rebinds anything, so combining it with those
    // options is a fatal error.
    if ((flags & PA_BUILD_ONLY) &&
        (flags & (PA_USER | PA_TEXT_TO_RECORDER | PA_CHANNEL_ECHO | PA_TEXT_OUT | PA_REBIND)))
        k_fatal("command: illegal combination of options");
    KFRAME* frame = kframe_current();
    KPTR<ACTION> action;
    // Under PA_REBIND first is an ACTION, and args and count are not read. The given action is
    // bound afresh, so the run works on a separate one.
    if (flags & PA_REBIND) {
        auto* given = static_cast<ACTION*>(const_cast<void*>(first));
        action = rebind_action(flags, given);
        action->m_kind = given->m_kind & ~ACTION_INTERACTIVE;
        action->m_kind = ACTION_COMMAND;
    } else {
        action = new_command_action(flags, CommandOf(flags, first), args, count);
    }
    KCOMMAND* command = action->GetCommand();
    CMD_DESC* row = command->GetDesc();
    frame->m_currentAction = action;
    PGM* running = kframe_program(frame);
    // A replayed action of a running program does not get its text written merely for the
    // recorder; a checkpoint or a caller's text buffer can still require it.
    bool replay = (flags & PA_REBIND) && running && frame->m_kind != KFK_PLAY;
    if ((flags & PA_USER) && !(flags & PA_BUILD_ONLY) && (row->flags & CMD_UNDOABLE))
        flags |= PA_CHECKPOINT;
    UNDOER* undoer = get_undoer();
    // PA_CHECKPOINT survives the next lines just when an undoer exists, is enabled and no frame is
    // closing. Later code relies on this when it uses undoer without another null test.
    bool undoOn = undoer && undoer->IsEnabled() && !UNDOER::GetFrameClosing();
    if (!undoOn)
        flags &= ~PA_CHECKPOINT;
    CString text;
    bool recorder = k_recorder_on();
    if ((flags & (PA_CHECKPOINT | PA_TEXT_OUT | PA_TEXT_TO_RECORDER)) ||
        ((flags & PA_USER) && !replay && recorder && !(flags & PA_NO_ECHO))) {
        text = action_text(flags | PA_KEEP_MARKS, action);
        // 0x8 records whatever the recorder's state; 0x2 past a hold-back or a running program.
        if ((flags & PA_TEXT_TO_RECORDER) ||
            ((flags & PA_USER) && recorder && !(flags & PA_NO_ECHO))) {
            CString shown = text;
            str_unmark_breaks(shown);
            BOOL onlyWhenRecording = !(flags & (PA_TEXT_TO_RECORDER | PA_RECORD_ALWAYS));
            RecordCommandText(shown, onlyWhenRecording, 1);
        }
        if ((flags & PA_TEXT_OUT) && textOut && size > 0) {
            CString shown = text;
            if (!(flags & PA_KEEP_MARKS))
                str_unmark_breaks(shown);
            // Long text is cut: a size of 8 keeps at most 7 characters. The terminator is written
            // separately because strncpy adds none when the source fills the space.
            strncpy(textOut, shown, static_cast<size_t>(size - 1));
            textOut[size - 1] = 0;
        }
    }
    // Building ends here, before any checkpoint or call. The action is kept in the frame's
    // m_builtAction and its address is returned as the integer answer, which make_action casts
    // back.
    if (flags & PA_BUILD_ONLY) {
        frame->m_builtAction = action;
        frame->m_currentAction = nullptr;
        ACTION* built = action;
        return reinterpret_cast<intptr_t>(built);
    }
    // The first command of a running program opens the step that its later commands continue
    // (their group code is the frame's checkpoint bit), so one undo takes back the whole program.
    bool checkpoint = false;
    // KF_CHECKPOINT marks that the step has been tried, and it is set even if BeginCheckpoint
    // declines. In a program of three undoable user commands, the first passes group code 0 here
    // and the other two pass the bit in the call below.
    if (undoOn && (flags & PA_USER) && running && (running->m_kind == 1 || running->m_kind == 2) &&
        !(frame->m_flags & KF_CHECKPOINT)) {
        checkpoint = undoer->BeginCheckpoint(0, row->flags & CMD_UNDO_COMMAND) != 0;
        frame->m_flags |= KF_CHECKPOINT;
    }
    if ((flags & PA_CHECKPOINT) && !checkpoint)
        checkpoint = undoer->BeginCheckpoint(frame->m_flags & KF_CHECKPOINT,
                                             row->flags & CMD_UNDO_COMMAND) != 0;
    if (checkpoint) {
        // In this case the checkpoint can have come just from PA_CHECKPOINT, as the program branch
        // above needs kind 1 or 2, so text has been written. During a redo the running program's
        // own text is kept instead.
        if (!running || running->m_kind == 5 || running->m_kind == 7) {
            CString shown = undoer->IsRedoing() && running ? running->m_text : text;
            str_unmark_breaks(shown);
            undoer->SetCommandText(shown);
            undoer->SetCheckpointName(command_undo_text(command->GetName()));
        } else if (running->m_kind == PGM_TYPED) {
            undoer->SetCommandText(running->m_text);
            undoer->SetCheckpointName("command");
        } else if (running->m_kind == PGM_MACRO_EDITOR) {
            // The macro editor's text is a program of no file: its redo runs that text again.
            undoer->SetCommandText(running->m_text);
            undoer->SetCheckpointName("macro");
        } else {
            undoer->SetCommandText("play");
            undoer->SetCheckpointName("macro");
        }
    }
    intptr_t answer = 0;
    try {
        // The values by parameter in parameter order, the list parameter's values in its place
        // (also the frame's list).
        std::vector<KVAL> values;
        // The wrapper gets a separate array, so the result it leaves in the first element does not
        // overwrite that slot of the action.
        values.reserve(static_cast<size_t>(action->GetCount()) + 1);
        KVAL* listStart = nullptr;
        int listCount = 0;
        KVAL* all = action->GetValues();
        for (KNODE* n = command->GetFirstChild(); n; n = n->GetNext()) {
            auto* p = kobj_as_param(n);
            if (!p)
                continue;
            if (param_flags(p) & PARAM_LIST) {
                for (int i = 0; i < action->GetCount(); i++)
                    if (all[i].paramIndex == p->GetIndex()) {
                        // The frame's list points into the action's own values and is described by
                        // a start and a count, so the list values must lie side by side. Both
                        // new_command_action and rebind_action place them that way.
                        if (!listStart)
                            listStart = &all[i];
                        listCount++;
                        values.push_back(all[i]);
                    }
                continue;
            }
            bool found = false;
            for (int i = 0; i < action->GetCount(); i++)
                if (all[i].paramIndex == p->GetIndex()) {
                    values.push_back(all[i]);
                    found = true;
                    break;
                }
            // Every value taken already: too few; values left, but none for this parameter: missing.
            if (!found)
                k_runtime_error(static_cast<int>(values.size()) >= action->GetCount()
                                    ? "perform_argaction: too few parameters"
                                    : "perform_argaction: parameter missing!!");
        }
        frame->m_listStart = listStart;
        frame->m_listCount = listStart ? listCount : 0;
        frame->m_listCursor = 0;
        if (!(row->flags & CMD_KEEPS_RESULT))
            kval_clear(&frame->m_result);
        // A command without parameters still needs one element, because the wrapper's result is
        // read from values[0].
        if (values.empty())
            values.resize(1);
        if (row->wrapper) {
            // values[0] is the first parameter on the way in and the result on the way out.
            answer = row->wrapper(values.data(), listCount);
            if (!(row->flags & CMD_KEEPS_RESULT)) {
                KVAL& result = values[0];
                int kind = row->flags & CMD_RESULT_MASK;
                // Result kind 1 turns an integer result into a real, so 3 is stored as 3.0. For
                // kind 0 an integer result also becomes the return value, replacing what the
                // wrapper returned.
                if (kind == 1 && result.type == KV_INT)
                    kval_convert(&result, KV_DOUBLE);
                kval_copy(&result, &frame->m_result);
                if (kind == 0 && result.type == KV_INT)
                    answer = result.payload.i;
            }
        } else if (row->routine) {
            // A routine can be called directly just when the command has no parameters, since
            // nothing here would pass them on.
            if (command->GetFirstChild() || !row->direct)
                k_error("Missing wrapper function for %s", static_cast<LPCSTR>(command->GetName()));
            answer = row->direct();
            if (!(row->flags & CMD_KEEPS_RESULT) && (row->flags & CMD_RESULT_MASK) == 0)
                kval_set_int(static_cast<int32_t>(answer), &frame->m_result);
        } else {
            k_error("'%s' is not available yet", static_cast<LPCSTR>(command->GetName()));
        }
    } catch (...) {
        if (checkpoint)
            undoer->AbandonCheckpoint();
        // The command may have removed this frame, so it is tested before being touched. The list
        // pointer is cleared because it points into the action, which this function is about to
        // let go.
        if (kframe_is_active(frame)) {
            frame->m_currentAction = nullptr;
            frame->m_listStart = nullptr;
        }
        throw;
    }
    if (kframe_is_active(frame)) {
        frame->m_currentAction = nullptr;
        frame->m_listStart = nullptr;
        frame->m_listCount = 0;
    }
    // The step is closed after the command has succeeded; the handler above abandons it when
    // anything throws.
    if (checkpoint)
        undoer->FinishCheckpoint();
    return answer;
}

intptr_t perform_cmd(int flags, const void* routine, const KVAL* args, int count) {
    return perform_argaction(flags, nullptr, 0, routine, args, count);
}

// Returns an action ready to be kept or written as text, without running it. The cast holds
// because PA_BUILD_ONLY makes perform_argaction return the action's address in place of a
// command's answer.
ACTION* make_action(const void* routine, const KVAL* args, int count) {
    if (!find_command_by_routine(routine))
        k_runtime_error("command: C routine not a command!!!");
    return reinterpret_cast<ACTION*>(perform_argaction(PA_BUILD_ONLY, nullptr, 0, routine, args, count));
}

ACTION* kobj_creating_action(KOBJ* object) {
    if (!object)
        return nullptr;
    ACTION* action = object->MakeAction();
    if (!action)
        return nullptr;
    // Rebinding puts the object's values into parameter order, converts and checks them, and fills
    // in what MakeAction left out.
    rebind_action(action);
    return action;
}

// ---- running text ---------------------------------------------------------------------------------------

KVAL* run_frame_program(KFRAME* frame) {
    KFRAME* current = kframe_current();
    // KF_STATEMENT without KF_NESTED_STATEMENT makes k_execute_action run the list in this very
    // frame instead of pushing a new one.
    current->m_flags = (current->m_flags & ~KF_NESTED_STATEMENT) | KF_STATEMENT;
    ACTION* first = current->m_nextAction;
    // The list is detached before it runs, since k_execute_action saves m_nextAction and restores
    // it at the end. Left in place, the first action would be pending again afterwards.
    current->m_nextAction = nullptr;
    if (first)
        k_execute_action(first);
    // Null tells the caller that its frame went away during the run; eval_command_text then falls
    // back to the result of the frame that is current.
    if (!kframe_is_active(frame))
        return nullptr;
    kframe_pop_to(frame);
    return &kframe_current()->m_result;
}

KVAL* eval_command_text(const char* text) {
    KFRAME* entry = kframe_current();
    // Works on a copy, so the caller's text keeps its break marks, and null is treated as an empty
    // line.
    CString line(text ? text : "");
    str_unmark_breaks(line);
    try {
        compile_command_text(line, PGM_MENU_TEXT);
        if (KVAL* result = run_frame_program(entry))
            return result;
        return &kframe_current()->m_result;
    } catch (...) {
        // Frames the text left behind are dropped before the exception goes on, so the caller is
        // back on the frame it started with.
        if (kframe_is_active(entry))
            kframe_pop_to(entry);
        throw;
    }
}

namespace {

// The leading name characters of a line.
CString LeadingName(const char* text) {
    CString name;
    for (const char* p = text; *p && is_name_char(*p); p++)
        name += *p;
    return name;
}

}  // namespace

KVAL* execute_command_text(const char* text) {
    // Recording comes before the run, so a line that then fails has already been passed to the
    // recorder.
    if (k_recorder_on())
        RecordCommandText(text, 1, 1);
    UNDOER* undoer = get_undoer();
    // The whole line becomes one undo step, named after its leading command name. It is finished
    // on success and abandoned on an exception.
    bool checkpoint = undoer && !UNDOER::GetFrameClosing() && undoer->BeginCheckpoint(0, 0);
    if (checkpoint) {
        CString line(text ? text : "");
        str_unmark_breaks(line);
        undoer->SetCommandText(line);
        undoer->SetCheckpointName(command_undo_text(LeadingName(line)));
    }
    try {
        KVAL* result = eval_command_text(text);
        if (checkpoint)
            undoer->FinishCheckpoint();
        return result;
    } catch (...) {
        if (checkpoint)
            undoer->AbandonCheckpoint();
        throw;
    }
}

KVAL* try_command_text(const char* text, CString* message) {
    // The text runs in a frame of its own, so whatever it leaves on the frame stack can be removed
    // without disturbing the caller's frame.
    KFRAME* frame = kframe_push();
    frame->m_flags |= KF_STATUS_OUTPUT;
    frame->m_kind = KFK_USER;
    // The temporary values the text takes go back when it is done, whatever happened.
    kval_pool_mark();
    // The temporary values are released while the frame still exists, then deeper frames are
    // popped and the frame itself last. If the frame is already gone, nothing is done.
    auto release = [frame] {
        if (kframe_is_active(frame)) {
            kval_pool_release_frame(frame, TRUE);
            kframe_pop_to(frame);
            kframe_pop();
        }
    };
    try {
        eval_command_text(text);
    } catch (TARSO_EXCEPTION* e) {
        if (e->m_code == 5)
            e->HandleFatal();
        // The message is written just on failure. As the return value is never null, a caller that
        // must detect errors should pass an empty string and test it afterwards.
        if (message)
            *message = e->m_text;
        // The exception is caught by pointer and not passed on, so it has to be disposed of here.
        e->Delete();
    } catch (...) {
        release();
        throw;
    }
    release();
    return &kframe_current()->m_result;
}

KVAL* run_command_text(const char* text, int mode) {
    // Mode 0 compiles the text as a queued program and returns without running it here, so the
    // result returned is not yet that of the text.
    if (mode == 0) {
        compile_command_text(text, PGM_QUEUED);
        return &kframe_current()->m_result;
    }
    if (mode == 1 || mode == 2)
        return execute_command_text(text);
    // Any other mode runs nothing and answers mode - 2, so 5 gives 3. The value is static, and the
    // next such call overwrites what an earlier caller still points to.
    static KVAL answer;
    kval_set_int(mode - 2, &answer);
    return &answer;
}

// Runs an action and those linked after it, returning when the list and any frames it pushed are
// done. A member action is handed over whole and does not enter the loop.
void k_execute_action(ACTION* action) {
    if (!action)
        return;
    if (action->GetKind() == ACTION_MEMBER) {
        k_member_action(action);
        return;
    }
    KFRAME* start = kframe_current();
    // The first call inside a statement borrows the current frame and sets the nested flag. A
    // further call from within then finds both flags set and pushes its own frame, so the borrowed
    // frame's pending list is not overwritten.
    bool nested = (start->m_flags & (KF_STATEMENT | KF_NESTED_STATEMENT)) == KF_STATEMENT;
    ACTION* saved = nullptr;
    if (nested) {
        start->m_flags |= KF_NESTED_STATEMENT;
        saved = start->m_nextAction;
    } else {
        KFRAME* caller = start;
        start = kframe_push();
        start->m_flags |= KF_STATEMENT | KF_NESTED_STATEMENT;
        start->m_command = caller->m_command;
        start->m_callerParams = caller->m_callerParams;
        // The frame shares the caller's variables: locals are found through the caller.
    }
    start->m_nextAction = action;
    KFRAME* const base = kframe_base();
    try {
        for (;;) {
            // The current frame is read anew on each turn, because an action may have pushed one.
            // Its actions are then run by this same loop rather than by a recursive call.
            KFRAME* current = kframe_current();
            if (current == base)
                break;
            // A user's interrupt breaks into a named K file, unless the frame is exempt.
            if (k_interrupt_pending() && !(current->m_flags & KF_QUIET_LEVEL) && kframe_innermost_kfile())
                k_handle_interrupt();
            if (current->m_flags & KF_STOPPED)
                break;
            ACTION* next = current->m_nextAction;
            if (!next) {
                if (current == start)
                    break;
                // A deeper frame has run out of actions, so the loop drops it and goes on with the
                // frame below. If that also removed start, there is nothing left to run.
                kframe_pop();
                if (!kframe_is_active(start))
                    break;
                continue;
            }
            if (current->m_kind == KFK_FUNC)
                current->m_kind = KFK_MACRO;
            if (current->m_kind != KFK_MACRO && current->m_kind != KFK_KFUNC)
                k_error("Inappropriate interactive command");
            if (k_run_quiet_actions(current, next))
                continue;
            k_set_error_position(next->m_position);
            // The frame moves on before the action runs, so that an action which pushes a frame or
            // changes m_nextAction is not overruled afterwards, and the frame later resumes at the
            // following action.
            current->m_nextAction = kobj_as_action(next->GetNext());
            current->m_currentAction = next;
            if (next->GetKind() == ACTION_EXPRESSION)
                k_run_expression(next);
            else
                k_run_action(next);
        }
    } catch (...) {
        // Just the borrowed frame needs its old state back. A pushed frame is left for whoever
        // catches the exception, as eval_command_text does by popping to its entry frame.
        if (nested && kframe_is_active(start)) {
            start->m_flags &= ~KF_NESTED_STATEMENT;
            start->m_nextAction = saved;
        }
        throw;
    }
    // Tested before any unwinding, because the stop flag sits on the frame that is current when
    // the loop ends.
    if (kframe_current()->m_flags & KF_STOPPED)
        k_stop_program();
    if (!kframe_is_active(start))
        return;
    // A borrowed frame stays on the stack and gets back its flag and its pending action; a frame
    // pushed above is removed as well.
    if (nested) {
        kframe_pop_to(start);
        start->m_flags &= ~KF_NESTED_STATEMENT;
        start->m_nextAction = saved;
    } else {
        kframe_pop_to(start);
        kframe_pop();
    }
}
