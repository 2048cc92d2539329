/*
 * Script commands that shift the cursor's row, kern selected letters and swap two rows, all on the
 * current title. Each returns 0 without changing anything when there is no title, field or cursor
 * letter to work on. The perform functions hand the same commands to k_perform together with
 * flags, while the wrappers serve the script binding table, taking arguments from a KVAL array and
 * writing the result over its first element.
 */
#include "lang/RowCommands.h"

#include <vector>

#include "lang/KBindings.h"
#include "lang/KPerform.h"
#include "lang/KVAL.h"
#include "render/KGEN_DOC.h"
#include "render/RASTER.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/NodeCommands.h"

int cmd_shift_row(double amount, int pixel) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    FIELD* field = doc ? doc->GetCurrentField(FALSE) : nullptr;
    LETTER* cursor = GetCursorLetter(doc);
    if (!field || !cursor)
        return 0;
    if (pixel)
        amount = LinesToUnits(amount);
    // The justification changes before the row end is looked up, so it stays changed even when no
    // end is found and the command returns 0.
    field->Justify(JUST_KEEP, JUST_AUTO);
    LETTER* end = LETTER::GetRowEnd(cursor, TRUE);
    if (!end)
        return 0;
    end->Checkpoint();
    // A row's leading is read and set on its end letter. With a leading of 40 and an amount of 10
    // it becomes 30; a negative amount enlarges it.
    end->SetLeadingHeight(end->GetLeadingHeight() - amount);
    end->LetterChanged();
    return 1;
}

int cmd_kern(double amount, int direction, int what, int pixel) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    FIELD* field = doc ? doc->GetCurrentField(FALSE) : nullptr;
    if (!field)
        return 0;
    if (pixel)
        amount = DotsToUnits(amount);
    const bool temporary = what != 31;
    if (temporary) {
        doc->Select(29);
        doc->Select(what);
    }
    // The selected letters of each run (up to its run end), control letters left out; unselected
    // letters between them do not split the share.
    std::vector<std::vector<LETTER*>> runs(1);
    // A control letter is never collected, but one that is a run end still closes its run. A run
    // without selected letters opens no new list, and the empty list left at the end is skipped
    // below.
    for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next()) {
        if (l->IsSelected() && !l->Is(LF_CONTROL))
            runs.back().push_back(l);
        if (l->Is(LF_RUN_END) && !runs.back().empty())
            runs.emplace_back();
    }
    int kerned = 0;
    for (const auto& run : runs) {
        if (run.empty())
            continue;
        // With an amount of 12 and four letters, the first three get 4 each and the last gets
        // none. A lone letter takes all 12, which also avoids dividing by zero.
        const double share = run.size() == 1 ? amount : amount / static_cast<double>(run.size() - 1);
        for (size_t i = 0; i < run.size(); i++)
            if (run.size() == 1 || i + 1 < run.size()) {
                run[i]->Kern(share);
                run[i]->LetterChanged();
                kerned++;
            }
    }
    // This moves scope 31, the selection, so it must run before a temporary selection is dropped
    // below. The amount is already in units here, hence the last argument of 0.
    if (direction == 3 && kerned)
        cmd_move(-amount, 0, 31, 0);
    if (temporary)
        doc->Select(29);
    return kerned;
}

int cmd_row_exchange(int direction) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    LETTER* cursor = GetCursorLetter(doc);
    if (!cursor)
        return 0;
    // The upper and the lower row of the pair, each with its run end.
    LETTER* upper = nullptr;
    LETTER* lower = nullptr;
    if (direction == 5) {
        upper = LETTER::GetPreviousRowStart(cursor);
        lower = LETTER::GetRowStart(cursor);
    } else {
        upper = LETTER::GetRowStart(cursor);
        lower = LETTER::GetNextAfterRun(cursor);
    }
    if (!upper || !lower || upper == lower)
        return 0;
    LETTER::FixRowBreaks(upper, TRUE);
    LETTER::FixRowBreaks(lower, TRUE);
    // The row starts are looked up again because fixing the breaks may have changed where the rows
    // begin.
    upper = LETTER::GetRowStart(upper);
    lower = LETTER::GetRowStart(lower);
    LETTER* lowerEnd = LETTER::GetRowEnd(lower, TRUE);
    // The last row ends without a newline: it gets one, and the row moved under it ends the field.
    if (lowerEnd && !lowerEnd->Is(LF_RUN_END))
        return 0;
    // The whole lower row is listed before any letter is detached, since detaching would break the
    // chain that Next follows. The counted pointers hold the letters while they belong to no
    // field.
    std::vector<KPTR<LETTER>> moving;
    for (LETTER* l = lower; l; l = l->Next()) {
        moving.emplace_back(l);
        if (l == lowerEnd)
            break;
    }
    KPTR<LETTER> keep(cursor);
    for (LETTER* letter : moving) {
        letter->DetachFromDoc(1);
        upper->AttachChild(letter, 'l');
    }
    // The cursor is put back on its own letter, which may be one of those just moved, provided
    // that letter is in a field again.
    if (keep->GetField())
        keep->SetCursor(FALSE);
    return 1;
}

intptr_t perform_row_exchange(int flags, int direction) { return k_perform(flags, &cmd_row_exchange, direction); }

intptr_t perform_shift_row(int flags, double amount, int pixel) { return k_perform(flags, &cmd_shift_row, amount, pixel); }
intptr_t perform_kern(int flags, double amount, int direction, int what, int pixel) {
    return k_perform(flags, &cmd_kern, amount, direction, what, pixel);
}

namespace {
double RowArgD(KVAL* a, int i) { return kval_double(&a[i]); }
int RowArgI(KVAL* a, int i) { return kval_int(&a[i]); }
int cmd_shift_row_wrapper(KVAL* a, int) {
    kval_set_int(cmd_shift_row(RowArgD(a, 0), RowArgI(a, 1)), &a[0]);
    return 0;
}
int cmd_row_exchange_wrapper(KVAL* a, int) {
    kval_set_int(cmd_row_exchange(RowArgI(a, 0)), &a[0]);
    return 0;
}
int cmd_kern_wrapper(KVAL* a, int) {
    kval_set_int(cmd_kern(RowArgD(a, 0), RowArgI(a, 1), RowArgI(a, 2), RowArgI(a, 3)), &a[0]);
    return 0;
}
#define BIND(name, fn) {name, fn##_wrapper, reinterpret_cast<const void*>(&fn), nullptr}
const K_BINDING kRowBindings[] = {BIND("shift_row", cmd_shift_row), BIND("kern", cmd_kern),
                                  BIND("row_exchange", cmd_row_exchange),
                                  {nullptr, nullptr, nullptr, nullptr}};
#undef BIND
}  // namespace

void register_row_commands() { k_plug_commands(kRowBindings); }
