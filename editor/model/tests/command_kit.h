// Shared set-up of the command, undo and movie tests: an application with an undoer, a movie and
// the main view's stand-in children, and helpers to look at the movie byte for byte.
#pragma once
#include <memory>
#include <vector>

#include "cliplist_kit.h"
#include "media/Playee.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "shell/ResourceLibraries.h"
#include "shell/ZandorView.h"
#include "views/MovieView.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"

namespace model_kit {

class CommandTest : public ModelTest {
protected:
    explicit CommandTest(bool withSettings = false) : ModelTest(withSettings) {
        app.m_pUndoer = &undoer;
        libraries = std::make_unique<ResourceLibraries>();
        app.m_pResourceLibraries = libraries.get();
        movie = new Movie;
        movie->m_bAutoDelete = FALSE;
        view = std::make_unique<ZandorView>();
    }
    ~CommandTest() override {
        view.reset();
        delete movie;
        app.m_pUndoer = NULL;
        app.m_pResourceLibraries = NULL;
    }

    ClipList& Clips() { return *movie->GetClipList(); }

    // The whole movie as its file holds it. The clip list's undo records give back values, not
    // marks: a removed clip comes back as its record, which keeps its record mark and index, and
    // a trimmed clip keeps its edited-by-the-user marks. The comparison leaves those three marks
    // out, so the bytes of the file are otherwise compared whole.
    std::vector<BYTE> MovieBytes() {
        for (POSITION pos = Clips().GetClips().GetHeadPosition(); pos;) {
            Clip* clip = Clips().GetClips().GetNext(pos);
            clip->SetFlag(Clip::flagRemoved | Clip::flag20 | Clip::flag21, FALSE);
        }
        return Store([&](CArchive& ar) { movie->Serialize(ar); });
    }

    // Selects (and shows as selected) exactly the clips with these list indices.
    void Select(std::initializer_list<DWORD> indices) {
        CDWordArray array;
        for (DWORD i : indices)
            array.Add(i);
        Clips().SelectIndices(array);
        Clips().HighlightSelection();
    }

    Clip* At(int index) { return Clips().GetAt(index); }

    static std::string FirstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            i++;
        if (i == a.size() && i == b.size())
            return "same";
        char text[64];
        snprintf(text, sizeof text, "at %zu of %zu/%zu:", i, a.size(), b.size());
        std::string out = text;
        for (size_t k = i; k < i + 8 && k < a.size() && k < b.size(); k++) {
            snprintf(text, sizeof text, " %02x/%02x", a[k], b[k]);
            out += text;
        }
        return out;
    }

    std::unique_ptr<ResourceLibraries> libraries;
    Undoer undoer;
    Movie* movie = NULL;
    std::unique_ptr<ZandorView> view;
};

}  // namespace model_kit
