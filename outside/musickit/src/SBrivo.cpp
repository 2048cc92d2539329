/*
 * Lists installed music libraries, makes wave files of an asked length and previews them aloud.
 * SBrivo's calls pass through to one Kit, which holds the catalogue, the last reply, the song last
 * used for each style and the running preview. Initialize must come first, as it sets the folders
 * and fills the catalogue from their descriptions. File and preview requests then take one path:
 * Resolve finds style and song, Prepare checks version, length and disc and composes a Piece,
 * which is written to a file or rendered for wave out. The preview ends by the clock, so the
 * position query is also what closes it.
 */
#include "SBrivo.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <map>
#include <vector>

#include "Catalogue.h"
#include "Composer.h"

namespace musickit {
namespace {

// Places searched below both the kit and the data folder, in this order; the empty entry is the
// folder itself.
constexpr const char* kFolders[] = {"", "Library Enablers\\", "Sound Files\\"};
// A preview plays at most this long.
constexpr uint64_t kLongestPreview = 60ull * kRate;

// An empty name stays empty, because a lone backslash would mean the root of the current drive.
std::string WithBackslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder;
}

bool FolderExists(const std::string& folder) {
    const DWORD a = GetFileAttributesA(folder.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so the directory test alone would pass for a
    // missing path.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The ".sdi" files of a folder in name order.
std::vector<std::string> Descriptions(const std::string& folder) {
    std::vector<std::string> out;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*.sdi").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return out;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            out.push_back(folder + found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    // The file system promises no order, so sorting keeps the load order the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// The label of the disc in a CD-ROM drive, or empty when the drive of the path is another kind
// or holds no disc.
std::string DiscLabel(const std::string& root) {
    if (GetDriveTypeA(root.c_str()) != DRIVE_CDROM)
        return {};
    char label[MAX_PATH + 1] = {};
    if (!GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
        return {};
    return label;
}

bool DiscInDrive(const std::string& label) {
    for (char letter = 'A'; letter <= 'Z'; letter++) {
        const std::string root = std::string(1, letter) + ":\\";
        if (GetDriveTypeA(root.c_str()) == DRIVE_CDROM && DiscLabel(root) == label)
            return true;
    }
    return false;
}

// The cast builds only where TCHAR is char, as in the ANSI calls used here.
std::string Text(const CString& s) { return std::string(static_cast<LPCTSTR>(s)); }

}  // namespace

// The kit's state behind SBrivo.
class Kit {
public:
    // Wave out must give the samples back before the members holding them are destroyed.
    ~Kit() { StopPreview(); }

    // Returns 1 for a missing kit folder and 2 when no library was found. After a 2 the folders
    // stay set, so AddLibrary can still write an enabler. The data folder is not checked here;
    // WriteEnabler creates it when needed.
    int Initialize(const CString& folder, const CString& dataFolder) {
        folder_ = WithBackslash(Text(folder));
        dataFolder_ = WithBackslash(Text(dataFolder.IsEmpty() ? folder : dataFolder));
        if (folder_.empty() || !FolderExists(folder_))
            return 1;
        Load();
        return catalogue_.Libraries().empty() ? 2 : 0;
    }

    int SetLibraryMode(int mode) {
        if (mode != 1)
            return 1;
        if (!folder_.empty())
            Load();
        return 0;
    }

    // The empty fields of the request choose the list: neither style nor song gives styles, a
    // style alone gives songs, and any song gives versions. A song without a style also lands in
    // the last case, where Resolve reads it as a style name. The reply is cleared first, so a
    // failed query leaves none of the earlier names.
    int QueryLibrary(const SRequestStruct& request) {
        reply_.names.RemoveAll();
        reply_.values.RemoveAll();
        reply_.title = request.selectionGroup;
        std::vector<std::string> names;
        int result = 0;
        const std::string style = Text(request.style), song = Text(request.song);
        if (style.empty() && song.empty()) {
            reply_.detail = "Styles";
            names = catalogue_.Styles();
            result = names.empty() ? 1 : 0;
        } else if (song.empty()) {
            reply_.detail = "Songs";
            Catalogue::Found found;
            // "All" is not looked up as a style; it asks for the songs of the whole catalogue.
            result = style == "All" || catalogue_.Find(style, "", &found) ? 0 : 1;
            names = catalogue_.Songs(style);
        } else {
            reply_.detail = "Versions";
            Catalogue::Found found;
            result = Resolve(request, &found) ? 0 : 1;
            // Versions are chosen by seconds: 441000 samples give 10.0. A negative duration counts
            // as 0.
            if (result == 0)
                names = catalogue_.Versions(found, double(std::max(request.duration, 0)) / kRate);
        }
        for (const std::string& n : names) {
            reply_.names.Add(n.c_str());
            // The size is read before the add, so the values run 0, 1, 2 beside the names.
            reply_.values.Add(DWORD(reply_.values.GetSize()));
        }
        return result;
    }

    // Points at the kit's one reply, which the next QueryLibrary overwrites.
    SQueryStruct* GetReply() { return &reply_; }

    // Null means that no disc has to be inserted, but also that the request could not be resolved.
    // A returned label lives in volume_ and holds until a later call stores another.
    const char* VolumeNeeded(const SRequestStruct& request) {
        Catalogue::Found found;
        if (!Resolve(request, &found) || found.library->volume == kHardDisk || DiscInDrive(found.library->volume))
            return nullptr;
        volume_ = found.library->volume;
        return volume_.c_str();
    }

    int GenerateFile(const CString& path, const SRequestStruct& request) {
        Piece piece;
        // A negative duration becomes one frame over the limit, which Prepare refuses.
        if (!Prepare(request, request.duration < 0 ? kMostFrames + 1 : uint64_t(request.duration), &piece))
            return 1;
        return WriteWave(Text(path), piece) ? 0 : 3;
    }

    // Returns 1 for a request that cannot be composed, 2 when rendering fails and 3 when wave out
    // fails. Any running preview is stopped first, even if the new request then fails, since both
    // use the same sample buffer and header.
    int StartPreview(const SRequestStruct& request) {
        StopPreview();
        Piece piece;
        if (request.duration <= 0 ||
            !Prepare(request, std::min<uint64_t>(uint64_t(request.duration), kLongestPreview), &piece))
            return 1;
        previewSamples_.clear();
        previewSamples_.reserve(size_t(piece.frames) * 2);
        if (!Render(piece, [&](const int16_t* stereo, size_t frames) {
                previewSamples_.insert(previewSamples_.end(), stereo, stereo + frames * 2);
                return true;
            }))
            return 2;
        WAVEFORMATEX format = {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = kRate;
        format.wBitsPerSample = 16;
        // One frame is 2 channels of 2 bytes, so 4 bytes, and a second takes 176400.
        format.nBlockAlign = 4;
        format.nAvgBytesPerSec = kRate * 4;
        if (waveOutOpen(&waveOut_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            waveOut_ = nullptr;
            return 3;
        }
        header_ = {};
        header_.lpData = reinterpret_cast<LPSTR>(previewSamples_.data());
        // The length is in bytes: 8 seconds are 352800 frames, 705600 samples and 1411200 bytes.
        header_.dwBufferLength = DWORD(previewSamples_.size() * 2);
        if (waveOutPrepareHeader(waveOut_, &header_, sizeof header_) != MMSYSERR_NOERROR ||
            waveOutWrite(waveOut_, &header_, sizeof header_) != MMSYSERR_NOERROR) {
            StopPreview();
            return 3;
        }
        previewStart_ = timeGetTime();
        // 352800 frames give 8000 ms. The device was opened without a callback, so this length is
        // what tells GetPreviewPosition that the music is over.
        previewMs_ = piece.frames * 1000 / kRate;
        return 0;
    }

    int StopPreview() {
        if (waveOut_) {
            // The reset makes the device return the buffer; while it is still queued, unpreparing
            // and closing would fail. The samples may be cleared only after that.
            waveOutReset(waveOut_);
            waveOutUnprepareHeader(waveOut_, &header_, sizeof header_);
            waveOutClose(waveOut_);
            waveOut_ = nullptr;
        }
        previewSamples_.clear();
        return 0;
    }

    long GetPreviewPosition() {
        if (!waveOut_)
            return 0;
        // Both times are 32-bit and unsigned, so the difference stays right when timeGetTime wraps
        // round to 0.
        const uint64_t elapsed = timeGetTime() - previewStart_;
        if (elapsed >= previewMs_) {
            StopPreview();
            return 0;
        }
        // The added 1 keeps 0 free to mean that nothing plays: at 0 ms the position is 1, at 1000
        // ms it is 44101.
        return long(elapsed * kRate / 1000 + 1);
    }

    // Returns 1 when the file gives no library and 2 when the enabler cannot be written. The
    // enabler comes before the catalogue entry, so a failure there leaves the catalogue as it was.
    int AddLibrary(const CString& path) {
        std::string text;
        Library library;
        const std::string file = Text(path);
        if (!ReadDescription(file, &text) || !ParseLibrary(text, &library))
            return 1;
        // Only a path with a drive letter can have a disc label: "D:\Sound Files\Extra.sdi" is
        // asked about as "D:\".
        const std::string label = file.size() >= 3 && file[1] == ':' ? DiscLabel(file.substr(0, 3)) : std::string();
        library.volume = label.empty() ? kHardDisk : label;
        library.path = file;
        const Library* known = catalogue_.FindLibrary(library.name);
        if (known && known->volume == kHardDisk)
            return 0;  // its sound is on the hard disk already
        if (library.volume != kHardDisk && !WriteEnabler(file, text, library.volume))
            return 2;
        catalogue_.Add(std::move(library));
        return 0;
    }

    std::string Summary() const {
        std::string text;
        for (const Library& l : catalogue_.Libraries())
            text += l.name + " (" + (l.volume == kHardDisk ? std::string("on the hard disk") : "CD " + l.volume) +
                    "): " + std::to_string(l.styles.size()) + " styles, " + std::to_string(l.songs.size()) +
                    " songs\n";
        return text.empty() ? "No music library is installed.\n" : text;
    }

private:
    // Rebuilds the catalogue from the files alone, kit folder first. The data folder is passed
    // over when it is the same, so its files are not read twice. A file that does not parse is
    // skipped without stopping the rest.
    void Load() {
        catalogue_.Clear();
        std::vector<std::string> files;
        for (const char* sub : kFolders)
            for (const std::string& f : Descriptions(folder_ + sub))
                files.push_back(f);
        for (const char* sub : kFolders)
            if (dataFolder_ != folder_)
                for (const std::string& f : Descriptions(dataFolder_ + sub))
                    files.push_back(f);
        for (const std::string& f : files) {
            std::string text;
            Library library;
            if (ReadDescription(f, &text) && ParseLibrary(text, &library)) {
                library.path = f;
                catalogue_.Add(std::move(library));
            }
        }
    }

    // A disc's library is remembered by an enabler in the kit's data folder: its description with
    // the disc's label.
    bool WriteEnabler(const std::string& source, const std::string& text, const std::string& label) {
        if (dataFolder_.empty())
            return false;
        const std::string folder = dataFolder_ + "Library Enablers\\";
        // CreateDirectoryA makes one level at a time, so the parent goes first. The results are
        // ignored because an existing folder also counts as a failure; a folder that is really
        // missing shows up when the file is created.
        CreateDirectoryA(dataFolder_.c_str(), nullptr);
        CreateDirectoryA(folder.c_str(), nullptr);
        const size_t slash = source.find_last_of("\\/:");
        const std::string target = folder + source.substr(slash == std::string::npos ? 0 : slash + 1);
        std::string out = "VOLUME\t" + label + "\r\n";
        size_t at = 0;
        // Copies line by line with the line ends kept, dropping old VOLUME lines so that the new
        // label is the only one. A last line without a newline runs to the end of the text.
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            if (text.compare(at, 7, "VOLUME\t") != 0)
                out.append(text, at, end - at);
            at = end;
        }
        HANDLE f = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return false;
        DWORD put = 0;
        const bool ok = WriteFile(f, out.data(), DWORD(out.size()), &put, nullptr) && put == out.size();
        CloseHandle(f);
        return ok;
    }

    // The style and song of a request. A request without a style is a preview: its song place
    // names the style, whose song is the one last asked about.
    bool Resolve(const SRequestStruct& request, Catalogue::Found* found) {
        std::string style = Text(request.style), song = Text(request.song);
        if (style.empty()) {
            if (song.empty())
                return false;
            style = song;
            // After a request for "Ballad" with "First Steps", a preview naming just "Ballad" gets
            // "First Steps"; with nothing remembered it gets the style's first song.
            auto current = currentSong_.find(style);
            song = current != currentSong_.end() ? current->second : std::string();
            if (song.empty()) {
                const std::vector<std::string> songs = catalogue_.Songs(style);
                if (songs.empty())
                    return false;
                song = songs.front();
            }
        }
        if (song.empty() || !catalogue_.Find(style, song, found))
            return false;
        // Remembered under the style's name, which a preview request carries in its song field.
        // Each successful call counts, whether it came from a list, a volume check, a file or a
        // preview.
        currentSong_[Text(request.style.IsEmpty() ? request.song : request.style)] = song;
        return true;
    }

    // The shared gate before composing. The length is checked first, as a longer piece would not
    // fit the 32-bit sizes of a wave file.
    bool Prepare(const SRequestStruct& request, uint64_t frames, Piece* piece) {
        Catalogue::Found found;
        if (frames > kMostFrames || !Resolve(request, &found))
            return false;
        const Version* version = catalogue_.FindVersion(found, Text(request.version));
        if (!version)
            return false;
        // A library on a disc makes music only while the disc is in.
        if (found.library->volume != kHardDisk && !DiscInDrive(found.library->volume))
            return false;
        *piece = Compose(*found.style, *found.song, *version, frames);
        return true;
    }

    std::string folder_, dataFolder_;
    Catalogue catalogue_;
    SQueryStruct reply_;
    std::string volume_;
    std::map<std::string, std::string> currentSong_;
    // Null whenever no preview is open; StopPreview and GetPreviewPosition go by this.
    HWAVEOUT waveOut_ = nullptr;
    // Wave out keeps using this header and the samples below until StopPreview, so neither may
    // move or change while a preview plays.
    WAVEHDR header_ = {};
    std::vector<int16_t> previewSamples_;
    DWORD previewStart_ = 0;
    uint64_t previewMs_ = 0;
};

}  // namespace musickit

// The default length of 441000 samples is 10 seconds.
SRequestStruct::SRequestStruct() : duration(441000), flag(0) {}

SBrivo::SBrivo() : m_kit(std::make_unique<musickit::Kit>()) {}

// Defined here because unique_ptr needs the complete Kit to delete it.
SBrivo::~SBrivo() = default;

// The window and the last string are not used.
int SBrivo::Initialize(HWND, const CString& kitFolder, const CString& dataFolder, const CString&) {
    return m_kit->Initialize(kitFolder, dataFolder);
}

int SBrivo::SetLibraryMode(int mode) { return m_kit->SetLibraryMode(mode); }

int SBrivo::QueryLibrary(SRequestStruct& request) { return m_kit->QueryLibrary(request); }

SQueryStruct* SBrivo::GetReply() { return m_kit->GetReply(); }

const char* SBrivo::VolumeNeeded(SRequestStruct& request) { return m_kit->VolumeNeeded(request); }

// The sound format is ignored; the file is 16-bit stereo at 44100 Hz whatever is passed.
int SBrivo::GenerateFile(const CString& path, SRequestStruct& request, CSoundFormat*) {
    return m_kit->GenerateFile(path, request);
}

int SBrivo::StartPreview(SRequestStruct& request) { return m_kit->StartPreview(request); }

int SBrivo::StopPreview() { return m_kit->StopPreview(); }

long SBrivo::GetPreviewPosition() { return m_kit->GetPreviewPosition(); }

int SBrivo::AddLibrary(const CString& path) { return m_kit->AddLibrary(path); }

int SBrivo::DoAbout() {
    MessageBoxA(NULL, "Music generation kit\n\nMakes background music of any length from its music libraries.",
                "About the Music Kit", MB_OK | MB_ICONINFORMATION);
    return 0;
}

int SBrivo::DoLibrarian() {
    MessageBoxA(NULL, m_kit->Summary().c_str(), "Music Libraries", MB_OK);
    return 0;
}
