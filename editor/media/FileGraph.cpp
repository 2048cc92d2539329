/*
 * Builds the file-writing end of a graph and answers questions about it while it runs. Build has
 * the capture graph builder create the multiplexer and file writer, then renders the video and
 * audio chains into them, with a compressor where one was found. The multiplexer pointer and the
 * optional time resampler at the video end are kept for the progress queries and for SetMovieEnd
 * until Release. DeleteOldOutput works apart from any graph and reads a scene file's header to
 * learn which captured file it belongs to.
 */
#include "media/FileGraph.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture/DeviceEnumerator.h"
#include "capture/SourceTape.h"
#include "media/MediaTypes.h"
#include "media/TimeResamplerFilter.h"
#include "model/MovieFormat.h"
#include "shell/MessageLog.h"
#include "shell/PathUtil.h"
#include "shell/StringUtil.h"
#include "objbase.h"
#include "streams.h"
#include "strmif.h"
#include "uuids.h"

namespace {

// Text of the question asked before a scene file of another captured file is deleted.
const UINT kAskDeleteSceneFileId = 50870;
// Read straight into a DWORD, so the file begins with the bytes 63 26 01 00.
const DWORD kSceneFileMagic = 0x00012663;

// A counted interface pointer for the length of one build.
template <class T>
struct Held {
    T* p = nullptr;
    Held() = default;
    // Copying is forbidden because two holders of one pointer would each release the same single
    // reference.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (p)
            p->Release();
    }
    // For calls that hand back a counted pointer. It does not release a pointer already held, so
    // use it on an empty holder only.
    void** Out() { return reinterpret_cast<void**>(&p); }
};

// The selected device of a category bound and added to the graph under an empty name; null when
// none matched.
IBaseFilter* BindCompressor(DeviceEnumerator& devices, BOOL found, EGraphBuilder& graph) {
    // On success the caller owns the reference BindFilter gave; the graph keeps its own. If the
    // graph refuses the filter, the reference is given back here. Build takes null as "no
    // compressor" and connects the stream without one.
    IBaseFilter* filter = nullptr;
    if (!found || !devices.BindFilter(&filter))
        return nullptr;
    if (CheckHResult(graph.Get()->AddFilter(filter, u""), "AddFilter (compressor)", FALSE)) {
        filter->Release();
        return nullptr;
    }
    return filter;
}

// Reads exactly n bytes at the file's position; FALSE at the end.
BOOL ReadExact(CFile& file, void* buffer, UINT n) { return file.Read(buffer, n) == n; }

}  // namespace

FileGraph::~FileGraph() { Release(); }

// Both pointers are cleared after their release, so a second call, such as the destructor's after
// an explicit Release, does nothing.
void FileGraph::Release() {
    if (m_pMultiplexer)
        m_pMultiplexer->Release();
    m_pMultiplexer = nullptr;
    if (m_pVideoEnd)
        m_pVideoEnd->Release();
    m_pVideoEnd = nullptr;
}

void FileGraph::SetMovieEnd(Timecode end) {
    // Does nothing when the last build had no video or its video end was not a time resampler.
    if (m_pVideoEnd)
        CheckHResult(m_pVideoEnd->SetEndTime(end.ToReferenceTime(0)), "ITimeResampler::SetEndTime", FALSE);
}

// ---- the old output ------------------------------------------------------------------------------

BOOL FileGraph::ReadSceneFileTape(const CString& sceneFile, CString* tapeName) {
    CFile file;
    if (!file.Open(sceneFile, CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    // Magic, version and flags, then the tape object: a new class "SourceTape" and its name.
    DWORD magic = 0;
    // The header takes 8 bytes: magic 4, version 2, flags 2. Then follows a serialized MFC object:
    // the tag 0xFFFF announces a class not yet seen in the archive, with its schema number, the
    // length of its name and the name itself without a terminator, here the 10 letters of
    // SourceTape.
    WORD version = 0, flags = 0, tag = 0, schema = 0, classLength = 0;
    if (!ReadExact(file, &magic, 4) || !ReadExact(file, &version, 2) || !ReadExact(file, &flags, 2) ||
        magic != kSceneFileMagic || (version != 3 && version != 4))
        return FALSE;
    if (!ReadExact(file, &tag, 2) || !ReadExact(file, &schema, 2) || !ReadExact(file, &classLength, 2) ||
        tag != 0xFFFF || classLength != 10)
        return FALSE;
    char className[10];
    if (!ReadExact(file, className, 10) || std::memcmp(className, "SourceTape", 10) != 0)
        return FALSE;
    BYTE shortLength = 0;
    if (!ReadExact(file, &shortLength, 1))
        return FALSE;
    // MFC stores a string's length in one byte below 255; the byte 0xFF says that a WORD follows,
    // and the WORD 0xFFFF that a DWORD follows. A name of 300 characters thus starts with FF 2C
    // 01.
    DWORD length = shortLength;
    if (shortLength == 0xFF) {
        WORD wordLength = 0;
        if (!ReadExact(file, &wordLength, 2) || wordLength == 0xFFFE)
            return FALSE;  // wide names are not written by capture
        length = wordLength;
        if (wordLength == 0xFFFF && !ReadExact(file, &length, 4))
            return FALSE;
    }
    // Checked before the string is allocated, so a damaged length can neither ask for a huge
    // buffer nor read past the end of the file. The fixed limit is about the longest path Windows
    // takes.
    const ULONGLONG remaining = file.GetLength() - file.GetPosition();
    if (length > remaining || length > 32767)
        return FALSE;
    std::string name(length, '\0');
    if (length && !ReadExact(file, name.data(), length))
        return FALSE;
    // The whole stored name, a NUL inside it included: its first part alone could match another
    // file's name.
    *tapeName = CString(name.data(), static_cast<int>(name.size()));
    return TRUE;
}

BOOL FileGraph::DeleteOldOutput(const MovieFormat& format) {
    const CString output = format.m_outputFile;
    ::DeleteFile(output);
    const CString scenes = SourceTape::GetSceneFileName(output);
    // No scene name, or one equal to the output itself, means there is no separate scene file to
    // clear.
    if (scenes.IsEmpty() || scenes.CompareNoCase(output) == 0)
        return TRUE;
    if (::GetFileAttributes(scenes) == INVALID_FILE_ATTRIBUTES)
        return TRUE;
    // The scenes of the file being replaced go with it; those of another captured file (a tape
    // captured under the same name in another format) are the user's to give up.
    CString tape;
    // The lengths are compared as well because CompareNoCase stops at a NUL: a stored name of
    // "a.avi", a NUL and more text would otherwise pass for a.avi. A scene file that can't be read
    // counts as another file's, so the user is asked about it too.
    const BOOL own = ReadSceneFileTape(scenes, &tape) && tape.GetLength() == output.GetLength() &&
                     tape.CompareNoCase(output) == 0;
    if (!own) {
        CString question;
        question.Format(LoadResString(kAskDeleteSceneFileId), static_cast<LPCTSTR>(scenes));
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
            LogMessage("FileGraph::DeleteOldOutput: kept %s\n", static_cast<LPCTSTR>(scenes));
            return FALSE;
        }
    }
    ::DeleteFile(scenes);
    return TRUE;
}

// ---- building --------------------------------------------------------------------------------

int FileGraph::Build(EGraphBuilder& graph, const MovieFormat& output, EFilter* video, EFilter* audio) {
    MovieFormat format(output);  // GetWaveFormat builds the PCM format in the object
    if (!format.m_bEnableVideo)
        video = nullptr;
    if (!format.m_bEnableAudio)
        audio = nullptr;

    // Needed only while building and released on every return. It must be given the graph before
    // any other call, as it adds its filters there. CheckHResult answers nonzero on failure, so
    // the chain of tests stops at the first call that fails.
    Held<ICaptureGraphBuilder> builder;
    if (CheckHResult(CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ICaptureGraphBuilder, builder.Out()),
                     "ICaptureGraphBuilder", FALSE) ||
        CheckHResult(builder.p->SetFiltergraph(graph.Get()), "SetFiltergraph", FALSE))
        return 0;

    // Drops the ends of an earlier build first, since the calls below write new pointers over
    // these members. A later failure returns 0 with the new multiplexer still held, until Release
    // or the next Build.
    Release();
    const std::u16string fileName = ToWide(format.m_outputFile);
    if (CheckHResult(builder.p->SetOutputFileName(&MEDIASUBTYPE_Avi, fileName.c_str(), &m_pMultiplexer, nullptr),
                     "SetOutputFileName", FALSE))
        return 0;

    // A chain's end into the multiplexer, through the compressor where there is one.
    auto renderStream = [&](EFilter& end, IBaseFilter* compressor, const char* what) {
        // A chain without an output pin counts as a failure, just like a failed render. With a
        // null compressor, RenderStream connects the pin to the multiplexer without one.
        EPin out = end.GetOutputPin(0);
        return !out.IsEmpty() &&
               !CheckHResult(builder.p->RenderStream(nullptr, out.Get(), compressor, m_pMultiplexer), what, FALSE);
    };
    if (video) {
        // A time resampler at the chain's end can carry the pictures on to the movie's end.
        if (FAILED(video->Get()->QueryInterface(IID_ITimeResampler, reinterpret_cast<void**>(&m_pVideoEnd))))
            m_pVideoEnd = nullptr;
        DeviceEnumerator devices(CLSID_VideoCompressorCategory);
        // The video compressor is matched by the start of its friendly name, the audio compressor
        // further down by the whole name. With no match the stream is still rendered, only without
        // a compressor.
        const BOOL found = devices.FindFriendlyNamePrefix(format.m_videoCompressor);
        Held<IBaseFilter> compressor;
        compressor.p = BindCompressor(devices, found, graph);
        if (!renderStream(*video, compressor.p, "RenderStream (video)"))
            return 0;
        if (compressor.p) {
            Held<IAMVideoCompression> quality;
            // Quality is optional: a compressor without this interface keeps its own setting and
            // the build still succeeds. put_Quality takes 0.0 to 1.0, so a setting of 75 is passed
            // as 0.75.
            HRESULT hr = builder.p->FindInterface(nullptr, compressor.p, IID_IAMVideoCompression, quality.Out());
            if (!CheckHResult(hr, "ICaptureGraphBuilder::Find IAMVideoCompression", FALSE) && quality.p)
                CheckHResult(quality.p->put_Quality(format.m_nVideoQuality * 0.01), "IAMVideoCompression::put_Quality",
                             FALSE);
        }
    }

    if (audio) {
        Held<IBaseFilter> compressor;
        if (!format.m_audioCompressor.IsEmpty()) {
            DeviceEnumerator devices(CLSID_AudioCompressorCategory);
            const BOOL found = devices.FindFriendlyName(format.m_audioCompressor);
            compressor.p = BindCompressor(devices, found, graph);
        }
        if (!renderStream(*audio, compressor.p, "RenderStream (audio)"))
            return 0;
        if (compressor.p) {
            Held<IAMStreamConfig> config;
            HRESULT hr = builder.p->FindInterface(nullptr, compressor.p, IID_IAMStreamConfig, config.Out());
            // GetFormat allocates the media type and its format block; once it has been handed
            // over, both branches below end at DeleteMediaType.
            AM_MEDIA_TYPE* type = nullptr;
            if (!CheckHResult(hr, "ICaptureGraphBuilder::Find IAMStreamConfig", FALSE) && config.p &&
                !CheckHResult(config.p->GetFormat(&type), "IAMStreamConfig::GetFormat", FALSE) && type) {
                // Only a wave format block as large as the PCM format takes it.
                static_assert(sizeof(WaveFormat) == sizeof(WAVEFORMATEX), "the PCM format is a WAVEFORMATEX");
                const WaveFormat& pcm = format.GetWaveFormat();
                if (IsEqualGUID(type->formattype, FORMAT_WaveFormatEx) && type->pbFormat &&
                    type->cbFormat >= sizeof(WAVEFORMATEX)) {
                    // The size test above keeps this copy inside the block. In a larger block, the
                    // bytes after the first sizeof(WAVEFORMATEX) stay as the compressor gave them.
                    std::memcpy(type->pbFormat, &pcm.wFormatTag, sizeof(WAVEFORMATEX));
                    CheckHResult(config.p->SetFormat(type), "IAMStreamConfig::SetFormat", FALSE);
                } else {
                    LogMessage("FileGraph::Build: the audio compressor's format is not a wave format\n");
                }
                DeleteMediaType(type);
            }
        }
    }
    return 1;
}

// ---- progress --------------------------------------------------------------------------------

Timecode FileGraph::GetPosition(Timecode cached) {
    if (!m_pMultiplexer)
        return cached;
    Held<IMediaSeeking> seeking;
    // The time format is set on every query because GetBytePosition switches the same multiplexer
    // to bytes; without this, a byte count could be read as a time. Media time counts units of 100
    // ns, so one second is 10,000,000 before the conversion to frames.
    if (CheckHResult(m_pMultiplexer->QueryInterface(IID_IMediaSeeking, seeking.Out()),
                     "GetFileGraphPosition::IMediaSeeking", FALSE) ||
        CheckHResult(seeking.p->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), "GetFileGraphPosition::SetTimeFormat", FALSE))
        return cached;
    LONGLONG position = 0;
    if (CheckHResult(seeking.p->GetCurrentPosition(&position), "GetFileGraphPosition::GetCurrentPosition", FALSE))
        return cached;
    Timecode frames;
    frames.FromReferenceTime(position);
    return frames;
}

LONGLONG FileGraph::GetBytePosition() {
    if (!m_pMultiplexer)
        return 0;
    Held<IMediaSeeking> seeking;
    // The same query as in GetPosition, but with the position counted in bytes; a failure at any
    // step gives 0, with no cached value to fall back on.
    if (CheckHResult(m_pMultiplexer->QueryInterface(IID_IMediaSeeking, seeking.Out()),
                     "GetFileGraphPosition::IMediaSeeking", FALSE) ||
        CheckHResult(seeking.p->SetTimeFormat(&TIME_FORMAT_BYTE), "GetFileGraphPosition::SetTimeFormat BYTE", FALSE))
        return 0;
    LONGLONG bytes = 0;
    if (CheckHResult(seeking.p->GetCurrentPosition(&bytes), "GetFileGraphPosition::GetCurrentPosition", FALSE))
        return 0;
    return bytes;
}
