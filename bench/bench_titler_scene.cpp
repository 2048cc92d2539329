// The title designer's text fields: laying out again a field of 2,000 letters in wrapped rows after
// one typed (and then one deleted) letter, beside FreeType measuring the advances of the same
// 2,000 characters, which is the least any row layout has to do.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <afx.h>
#include <string>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/TARSO_APP.h"
#include "lang/KFRAME.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"

namespace {

constexpr int kLetters = 2000;
const char kFace[] = "DejaVu Sans";

// The nine words with their spaces make 45 characters, so 44 rounds give 1,980 and "layout of rows
// with " brings the text to exactly 2,000. The resize keeps the length exact if kLetters stops
// falling on a word's end.
std::string Text() {
    std::string text;
    const char* words[] = {"layout", "of", "rows", "with", "wrapping", "text", "in", "a", "field"};
    for (int i = 0; static_cast<int>(text.size()) < kLetters; i++) {
        text += words[i % 9];
        text += ' ';
    }
    text.resize(kLetters);
    return text;
}

struct Scene {
    Scene() {
        TarsoRegisterKClasses();
        kframe_current();
        TARSO_APP::RegisterDocTemplates();
        doc = static_cast<KGEN_DOC*>(GetDocManager()->CreateDoc(1, 0, CHANNEL_A, TRUE));
        SetCurrentKgenDoc(doc);
        KVAL result;
        kval_copy(eval_command_text("font typeface=\"DejaVu Sans\" size=0.1"), &result);
        // The KPTR keeps the font alive after result goes out of scope; anything but a FONT leaves
        // it null.
        font = dynamic_cast<FONT*>(result.Object());
        field = cmd_field(new FBOX(0, 6, 8, -6), nullptr, nullptr, font, nullptr, nullptr, JUST_FULL,
                          JUST_TOP, 4.0, 1, 1, "", 0, 0, 0, 1, 1, 0, 0, 0);
        doc->SetCurrentObject(field);
        // The last letter is looked up anew for each character, so each new letter hangs below the
        // one before it and the text keeps its order.
        for (char c : Text())
            field->GetLastLetter(TRUE)->AttachChild(new LETTER(static_cast<unsigned char>(c), font, nullptr, 0, 0, 1), 'l');
        // Laid out once here, so that the first timed pass is a relayout and not the first layout.
        field->UpdateLayout();
    }
    KGEN_DOC* doc = nullptr;
    KPTR<FONT> font;
    FIELD* field = nullptr;
};

// Built on first use and shared by repeated runs of the benchmark, so a run has to leave the field
// with the letters it found.
Scene& GetScene() {
    static Scene scene;
    return scene;
}

void BM_RelayoutAfterOneLetter(benchmark::State& state) {
    Scene& s = GetScene();
    LETTER* middle = s.field->GetFirstLetter(FALSE);
    for (int i = 0; i < kLetters / 2; i++)
        middle = middle->Next();
    KPTR<LETTER> typed;
    for (auto _ : state) {
        // Passes alternate: an empty typed inserts a letter, a held one is taken out again, so the
        // text swings between 2,000 and 2,001 letters and never grows.
        if (!typed) {
            typed = new LETTER('x', s.font, nullptr, 0, 0, 1);
            FIELD::InsertLetter(typed, middle, TRUE);
        } else {
            typed->Detach();
            s.field->Changed();
            typed = nullptr;
        }
        s.field->UpdateLayout();
        benchmark::DoNotOptimize(s.field->GetTextRect());
    }
    // An odd number of passes ends on an insertion: after three (in, out, in) the letter is still
    // attached and would lengthen the next run's text.
    if (typed)
        typed->Detach();
    state.counters["rows"] = s.field->GetRowCount();
    state.SetItemsProcessed(state.iterations() * kLetters);
}
BENCHMARK(BM_RelayoutAfterOneLetter)->Unit(benchmark::kMicrosecond);

// FreeType: the advances of the same characters from the same font file, summed.
void BM_FreeTypeAdvancesOfTheText(benchmark::State& state) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT hfont = CreateFontA(-2048, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, kFace);
    HGDIOBJ old = SelectObject(dc, hfont);
    std::vector<FT_Byte> bytes;
    // The call without a buffer returns the font file's size; the second one fills the bytes.
    const DWORD size = GetFontData(dc, 0, 0, nullptr, 0);
    if (size != GDI_ERROR && size > 0) {
        bytes.resize(size);
        GetFontData(dc, 0, 0, bytes.data(), size);
    }
    // The font must be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(hfont);
    DeleteDC(dc);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    // FreeType reads the face from bytes without copying them, so the vector has to outlive
    // FT_Done_Face.
    if (bytes.empty() || FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face)) {
        state.SkipWithError("no font file");
        FT_Done_FreeType(library);
        return;
    }
    FT_Set_Char_Size(face, 0, 2048 * 64, 72, 72);
    const std::string text = Text();
    // Characters are mapped to glyphs before the timing, which leaves the advances alone in the
    // loop.
    std::vector<FT_UInt> glyphs;
    for (char c : text)
        glyphs.push_back(FT_Get_Char_Index(face, static_cast<unsigned char>(c)));
    for (auto _ : state) {
        FT_Fixed sum = 0;
        for (FT_UInt g : glyphs) {
            FT_Fixed advance = 0;
            FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &advance);
            sum += advance;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLetters);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeAdvancesOfTheText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
