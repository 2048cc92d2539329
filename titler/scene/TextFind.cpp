// Find and replace: matches are found letter by letter in document order, wrapping from the last
// field to the first, and shown as a selection with the cursor beside it so that the next search
// goes on from there.
#include "scene/TextFind.h"

#include <afxapp.h>
#include <windows.h>

#include <vector>

#include "app/TarsoStatus.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KStrings.h"
#include "lang/KUtil.h"
#include "lang/KVAL.h"
#include "lang/TextDelete.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/ROOT.h"
#include "scene/Selection.h"

namespace {

void StatusString(UINT id) {
    CString text;
    load_string(text, id);
    StatusPrintf("%s", static_cast<const char*>(text));
}

bool TextsMatch(const std::wstring& a, const std::wstring& b, int matchCase) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (!CodesMatch(a[i], b[i], matchCase))
            return false;
    return true;
}

// The next (previous) letter in document order, round from the last letter to the first.
LETTER* NextLetterRound(KGEN_DOC* doc, LETTER* letter) {
    if (LETTER* next = FindLetter(letter, 1))
        return next;
    return FindLetter(doc->GetRoot(), 1);
}

LETTER* LastLetter(KGEN_DOC* doc) {
    KNODE* node = doc->GetRoot();
    while (node && node->GetLastChild())
        node = node->GetLastChild();
    if (auto* letter = dynamic_cast<LETTER*>(node))
        return letter;
    return FindLetterBack(node, 1);
}

LETTER* PrevLetterRound(KGEN_DOC* doc, LETTER* letter) {
    if (LETTER* prev = FindLetterBack(letter, 1))
        return prev;
    return LastLetter(doc);
}

// The cursor stands before the letter.
void PlaceCursor(KGEN_DOC* doc, LETTER* letter) {
    FIELD* field = letter ? letter->GetField() : nullptr;
    if (!field)
        return;
    field->SetCursorLetter(letter);
    if (doc->GetCurrentObject() != field && doc->GetCurrentObject() != letter)
        doc->SetCurrentObject(field);
}

// Whether the letter lies in the sibling range from first to last (inclusive).
bool InRange(const LETTER* letter, LETTER* first, LETTER* last) {
    for (LETTER* l = first; l; l = l->Next()) {
        if (l == letter)
            return true;
        if (l == last)
            break;
    }
    return false;
}

// The selected text of the document with its first and last letters (null when the selection
// does not begin and end with letters).
std::wstring SelectionText(KGEN_DOC* doc, LETTER** first, LETTER** last) {
    DNODE* f = nullptr;
    DNODE* l = nullptr;
    std::wstring text = doc->GetSelectedText(&f, &l, 0);
    *first = dynamic_cast<LETTER*>(f);
    *last = dynamic_cast<LETTER*>(l);
    if (!*first || !*last)
        text.clear();
    return text;
}

// One replacement of the selection during a search: the stop letter moves off letters that go,
// and the answer is where the scan goes on (forward: after the new letters, backward: before
// them).
struct Replaced {
    LETTER* firstNew = nullptr;
    LETTER* lastNew = nullptr;
    LETTER* before = nullptr;  // the letter before the old selection
    LETTER* after = nullptr;   // the letter after it
    bool stopMoved = false;
    bool ok = false;
};

Replaced ReplaceDuringFind(KGEN_DOC* doc, const std::wstring& replace, LETTER* first, LETTER* last,
                           LETTER*& stop) {
    Replaced r;
    r.before = FindLetterBack(first, 1);
    r.after = FindLetter(last, 1);
    const bool stopInSelection = InRange(stop, first, last);
    KPTR<LETTER> holdBefore(r.before), holdAfter(r.after);
    r.firstNew = doc->ReplaceSelection(replace, &r.lastNew);
    if (!r.firstNew && !replace.empty())
        return r;
    r.ok = true;
    if (stopInSelection) {
        stop = r.firstNew ? r.firstNew : r.after ? r.after : FindLetter(doc->GetRoot(), 1);
        r.stopMoved = true;
    }
    return r;
}

void ReportNotFound(KGEN_DOC* doc, const std::wstring& find) {
    // The user sees the title as it stands when the message comes.
    doc->UpdateViewsNow();
    CString format;
    load_string(format, 2086);
    std::string narrow;
    for (wchar_t c : find) {
        unsigned char b = wchar_to_char(c);
        narrow.push_back(b ? static_cast<char>(b) : '?');
    }
    CString message;
    message.Format(format, narrow.c_str());
    k_error("%s", static_cast<const char*>(message));
}

}  // namespace

bool CodesMatch(unsigned code, unsigned character, int matchCase) {
    if (matchCase)
        return (code & 0xFFFF) == (character & 0xFFFF);
    return char_to_upper(code & 0xFFFF) == char_to_upper(character & 0xFFFF);
}

std::wstring WidenCommandText(const char* text) {
    std::wstring out;
    if (!text || !*text)
        return out;
    const int length = static_cast<int>(strlen(text));
    std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1);
    int n = MultiByteToWideChar(CP_ACP, 0, text, length, buffer.data(), length + 1);
    if (n <= 0) {
        // No conversion: one code per byte, as the page maps it.
        for (const char* c = text; *c; c++)
            out.push_back(static_cast<wchar_t>(char_to_wide(static_cast<unsigned char>(*c))));
        return out;
    }
    for (int i = 0; i < n; i++)
        out.push_back(static_cast<wchar_t>(buffer[static_cast<size_t>(i)]));
    return out;
}

LETTER* KGEN_DOC::FindTextForward(const std::wstring& text, LETTER* from, LETTER* to, LETTER** last,
                                  int matchCase, int wholeWord) {
    if (last)
        *last = nullptr;
    if (!from || text.empty())
        return nullptr;
    if (!to)
        to = from;
    CWaitCursor wait;
    LETTER* candidate = from;
    for (bool firstStep = true; candidate; firstStep = false) {
        if (!firstStep && candidate == to)
            break;
        if (!wholeWord || LETTER::GetWordStart(candidate) == candidate) {
            // A match stays within one field: the letters compared are siblings.
            LETTER* l = candidate;
            LETTER* matched = nullptr;
            size_t i = 0;
            while (l && i < text.size() && CodesMatch(l->GetCode(), text[i], matchCase)) {
                matched = l;
                l = l->Next();
                i++;
            }
            if (i == text.size() && (!wholeWord || LETTER::GetWordEnd(matched) == matched)) {
                if (last)
                    *last = matched;
                return candidate;
            }
        }
        candidate = NextLetterRound(this, candidate);
    }
    return nullptr;
}

LETTER* KGEN_DOC::FindTextBackward(const std::wstring& text, LETTER* from, LETTER* to, LETTER** last,
                                   int matchCase, int wholeWord) {
    if (last)
        *last = nullptr;
    if (!from || text.empty())
        return nullptr;
    if (!to)
        to = from;
    CWaitCursor wait;
    // Candidates are the last letters of a match, from the letter before from round to to.
    LETTER* candidate = PrevLetterRound(this, from);
    while (candidate) {
        if (!wholeWord || LETTER::GetWordEnd(candidate) == candidate) {
            LETTER* l = candidate;
            LETTER* matched = nullptr;
            size_t i = text.size();
            while (l && i > 0 && CodesMatch(l->GetCode(), text[i - 1], matchCase)) {
                matched = l;
                l = l->Prev();
                i--;
            }
            if (i == 0 && (!wholeWord || LETTER::GetWordStart(matched) == matched)) {
                if (last)
                    *last = candidate;
                return matched;
            }
        }
        if (candidate == to)
            break;
        candidate = PrevLetterRound(this, candidate);
    }
    return nullptr;
}

LETTER* KGEN_DOC::ReplaceSelection(const std::wstring& text, LETTER** last) {
    if (last)
        *last = nullptr;
    auto* first = dynamic_cast<LETTER*>(GetFirstSelected());
    if (!first) {
        StatusString(2424);
        return nullptr;
    }
    auto* end = dynamic_cast<LETTER*>(GetLastSelected());
    if (!end) {
        StatusString(2425);
        return nullptr;
    }
    FIELD* field = first->GetField();
    if (!field || end->GetField() != field) {
        StatusString(2426);
        return nullptr;
    }
    CWaitCursor wait;
    KPTR<FONT> font(first->GetFont());
    KPTR<LOOK> look(first->GetLook());
    const double tx = first->GetStartX(FALSE);
    const double ty = first->GetStartY(FALSE);
    // The new letters take the place of the old: before the letter after the selection, or at
    // the field's end. They do not go before the document's current object, else the field's
    // first letter: a find leaves the field current, not a letter, so the replacement would land
    // at the start of the field instead of where the selection was. The selection goes as
    // text_delete takes it.
    LETTER* at = end->Next();
    while (at && at->IsSelected())
        at = at->Next();
    KPTR<LETTER> holdAt(at);
    text_delete(this, TEXT_DELETE_SELECTED);
    if (at && at->GetParent() != field)
        at = nullptr;
    LETTER* firstNew = nullptr;
    LETTER* lastNew = nullptr;
    for (wchar_t c : text) {
        // The whole 16-bit code: the letters are the characters of the text, whatever script.
        KPTR<LETTER> letter(new LETTER(static_cast<unsigned>(c) & 0xFFFF, font.Get(), look.Get(), tx, ty, 1));
        if (!letter->GetFont())
            letter->SetFont(field->GetFont());
        if (at)
            at->AttachChild(letter, 'l');
        else
            field->AttachChild(letter, 'e');
        if (!firstNew)
            firstNew = letter;
        lastNew = letter;
    }
    LETTER* cursor = at ? at : field->GetLastLetter(TRUE);
    PlaceCursor(this, cursor);
    if (cursor)
        cursor->Changed();
    field->Changed();
    if (last)
        *last = lastNew;
    return firstNew;
}

LETTER* KGEN_DOC::FindForward(const std::wstring& find, const std::wstring* replace, int matchCase, int wholeWord,
                              int all, int quiet) {
    LETTER* cursor = GetCursorLetter(this);
    LETTER* first = nullptr;
    LETTER* last = nullptr;
    std::wstring selected = SelectionText(this, &first, &last);
    LETTER* from = cursor;
    LETTER* stop = cursor;
    if (first && TextsMatch(selected, find, matchCase) && (replace || cursor == first)) {
        from = NextLetterRound(this, last);
        stop = last;
    }
    KPTR<LETTER> holdStop;
    LETTER* result = nullptr;
    bool lastFound = false;
    bool pending = false;  // a selected match waits for its replacement
    bool finalPass = false;
    bool forceScan = true;
    int count = 0;
    while (forceScan || from != stop || pending) {
        forceScan = false;
        pending = false;
        if (replace) {
            selected = SelectionText(this, &first, &last);
            if (first && TextsMatch(selected, find, matchCase)) {
                Replaced r = ReplaceDuringFind(this, *replace, first, last, stop);
                if (!r.ok)
                    break;
                holdStop = stop;
                count++;
                if (r.lastNew)
                    result = r.lastNew;
                from = r.lastNew ? NextLetterRound(this, r.lastNew)
                                 : r.after ? r.after : FindLetter(GetRoot(), 1);
                // A removal that takes the stop letter leaves the scan where it stops: the rest
                // of the title is still to be searched.
                forceScan = r.stopMoved && !r.firstNew && from == stop;
                if (finalPass || !from)
                    break;
                continue;
            }
        }
        LETTER* matchLast = nullptr;
        LETTER* match = FindTextForward(find, from, stop, &matchLast, matchCase, wholeWord);
        SelectAll(0);
        if (!match) {
            PlaceCursor(this, stop);
            lastFound = false;
            break;
        }
        lastFound = true;
        result = matchLast;
        PlaceCursor(this, matchLast->Next() ? matchLast->Next() : LETTER::GetRowEnd(matchLast, TRUE));
        SelectSiblingRange(match, matchLast, 1);
        if (!all)
            break;
        // A match that runs over the stop letter is the last one.
        finalPass = stop != match && InRange(stop, match, matchLast);
        pending = replace != nullptr;
        from = NextLetterRound(this, matchLast);
        if (finalPass && !pending)
            break;
    }
    if (!quiet && count == 0 && (all ? true : !lastFound))
        ReportNotFound(this, find);
    return result;
}

LETTER* KGEN_DOC::FindBackward(const std::wstring& find, const std::wstring* replace, int matchCase,
                               int wholeWord, int all, int quiet) {
    LETTER* cursor = GetCursorLetter(this);
    LETTER* first = nullptr;
    LETTER* last = nullptr;
    std::wstring selected = SelectionText(this, &first, &last);
    LETTER* from = cursor;
    LETTER* stop = cursor;
    // The selection is compared exactly here, whatever the case rule of the search.
    if (first && TextsMatch(selected, find, 1) && (replace || cursor == FindLetter(last, 1))) {
        from = first;
        stop = first;
    }
    KPTR<LETTER> holdStop;
    LETTER* result = nullptr;
    bool lastFound = false;
    bool pending = false;
    bool finalPass = false;
    bool forceScan = true;
    int count = 0;
    while (forceScan || from != stop || pending) {
        forceScan = false;
        pending = false;
        if (replace) {
            selected = SelectionText(this, &first, &last);
            if (first && TextsMatch(selected, find, matchCase)) {
                Replaced r = ReplaceDuringFind(this, *replace, first, last, stop);
                if (!r.ok)
                    break;
                holdStop = stop;
                count++;
                if (r.lastNew)
                    result = r.lastNew;
                from = r.firstNew ? r.firstNew : r.after ? r.after : FindLetter(GetRoot(), 1);
                // The scan goes on before the new letters and round to the letter after them.
                if (r.stopMoved && r.lastNew)
                    stop = NextLetterRound(this, r.lastNew);
                holdStop = stop;
                forceScan = r.stopMoved && !r.firstNew && from == stop;
                if (finalPass || !from)
                    break;
                continue;
            }
        }
        LETTER* matchLast = nullptr;
        LETTER* match = FindTextBackward(find, from, stop, &matchLast, matchCase, wholeWord);
        SelectAll(0);
        if (!match) {
            PlaceCursor(this, stop);
            lastFound = false;
            break;
        }
        lastFound = true;
        count += replace ? 0 : 1;
        result = matchLast;
        PlaceCursor(this, match);
        SelectSiblingRange(match, matchLast, 1);
        if (!all)
            break;
        finalPass = stop != match && InRange(stop, match, matchLast);
        pending = replace != nullptr;
        from = match;
        if (finalPass && !pending)
            break;
    }
    if (!quiet && count == 0 && (all ? true : !lastFound))
        ReportNotFound(this, find);
    return result;
}

LETTER* KGEN_DOC::FindText(const char* find, const char* replace, int matchCase, int wholeWord, int reverse,
                           int all, int quiet) {
    FIELD* field = GetCurrentField(FALSE);
    if (!field || !GetCursorLetter(this)) {
        StatusString(2423);
        return nullptr;
    }
    const std::wstring text = WidenCommandText(find);
    std::wstring replacement;
    if (replace)
        replacement = WidenCommandText(replace);
    else
        all = 0;
    const std::wstring* with = replace ? &replacement : nullptr;
    return reverse ? FindBackward(text, with, matchCase, wholeWord, all, quiet)
                   : FindForward(text, with, matchCase, wholeWord, all, quiet);
}

LETTER* cmd_text_find(const char* find, const char* replace, int matchCase, int wholeWord, int reverse, int all,
                      int quiet) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc) {
        StatusString(2423);
        return nullptr;
    }
    return doc->FindText(find, replace, matchCase, wholeWord, reverse, all, quiet);
}

LETTER* cmd_text_replace(const char* replace) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return nullptr;
    LETTER* last = nullptr;
    return doc->ReplaceSelection(WidenCommandText(replace), &last);
}

namespace {

// A replacement left out arrives as the null object; any text (the empty one too) is given.
bool HasText(const KVAL* value) { return value->type == KV_STRING && value->StringChars(); }

int cmd_text_find_wrapper(KVAL* a, int) {
    const CString find = kval_chars(&a[0]);
    const bool withReplace = HasText(&a[1]);
    const CString replace = withReplace ? kval_chars(&a[1]) : CString();
    LETTER* found = cmd_text_find(find, withReplace ? static_cast<const char*>(replace) : nullptr, kval_int(&a[2]),
                                  kval_int(&a[3]), kval_int(&a[4]), kval_int(&a[5]), kval_int(&a[6]));
    kval_set_object(found, &a[0]);
    return 0;
}

int cmd_text_replace_wrapper(KVAL* a, int) {
    const CString replace = kval_chars(&a[0]);
    kval_set_object(cmd_text_replace(replace), &a[0]);
    return 0;
}

#define BIND(name, fn) {name, fn##_wrapper, reinterpret_cast<const void*>(&fn), nullptr}
const K_BINDING kFindBindings[] = {BIND("text_find", cmd_text_find),
                                   BIND("text_replace", cmd_text_replace),
                                   {nullptr, nullptr, nullptr, nullptr}};
#undef BIND

}  // namespace

void register_find_commands() { k_plug_commands(kFindBindings); }
