#include "capture/TapeAlbum.h"

#include "content/Library.h"

IMPLEMENT_DYNAMIC(TapeAlbum, Album)

TapeAlbum::TapeAlbum(CWnd* parent) : Album(808, 1, parent) {}

TapeAlbum::~TapeAlbum() = default;

BOOL TapeAlbum::OnInitDialog() {
    m_frame.LoadResource("ALBUM_SNAPSHOT_TAPE");
    Album::OnInitDialog();
    SetWindowText("TapeAlbum");
    return TRUE;
}

void TapeAlbum::SetTape(const CString& path) {
    if (path.IsEmpty()) {
        m_tape = RefPtr<SourceTape>();
        return;
    }
    if (!m_tape || m_tape->GetName() != path)
        m_tape = SourceTape::SourceTapeNamed(path, 0);
}

BOOL TapeAlbum::OnRefresh() {
    Refresh();
    return TRUE;
}

TapeAlbum* GetTapeAlbum() {
    Library* library = GetLibrary(0);
    return library ? library->GetTapeAlbum() : NULL;
}
