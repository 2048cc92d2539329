// Pasting movie clips: another program's clip list ("ZandorMovieClipList") on the clipboard is read
// by the same records as a movie file and inserted into the open movie. A list that does not read
// whole is not taken.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <afx.h>

#include "fuzz_kit.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "content/Transition.h"
#include "model/Movie.h"
#include "model/PasteClipsCommand.h"
#include "model/RefObject.h"
#include "shell/ZandorApp.h"

namespace {

void Start() {
    static const bool made = [] {
        fuzz_kit::MakeRoot();
        new ZandorApp;
        return true;
    }();
    (void)made;
}

bool Offer(const uint8_t* data, size_t size) {
    if (!::OpenClipboard(NULL))
        return false;
    ::EmptyClipboard();
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (block) {
        if (size)
            std::memcpy(::GlobalLock(block), data, size);
        ::GlobalUnlock(block);
        if (!::SetClipboardData(Movie::GetClipboardFormat(), block))
            ::GlobalFree(block);
    }
    ::CloseClipboard();
    return block != NULL;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (!Offer(data, size))
        return 0;
    {
        Movie movie;
        movie.m_bAutoDelete = FALSE;
        RefPtr<SourceTape> tape = SourceTape::SourceTapeNamed("C:\\capture\\tape.avi", 0);
        RefPtr<Clip> scene(new Clip(Scene::SceneOfTape(tape, 10, 300), 0, 0));
        scene->SetDuration(100);
        movie.GetClipList()->AddTail(scene);
        movie.GetClipList()->FixTimes(NULL, 1, 0, 0);

        RefPtr<ClipList> pasted(new ClipList);
        if (pasted->PasteFromClipboard(Movie::GetClipboardFormat())) {
            pasted->GetLength();
            // What reads whole goes into the movie as the paste command puts it there.
            PasteClipsCommand command(Timecode(50), -1);
            command.Execute(FALSE);
            movie.GetLength();
        }
    }
    RefObject::DeleteOrphans();
    return 0;
}
