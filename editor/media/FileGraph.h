// The writing end of a movie made into an AVI file: the ends of the graph's video and audio
// chains go through the compressors the output format names into the platform's AVI multiplexer
// and file writer. Also clears the way for the new file and reports how far the writer has got.
// The player window holds one for its file-making mode.
#pragma once
#include <afx.h>

#include "media/EFilter.h"
#include "model/Timecode.h"

class MovieFormat;
struct IBaseFilter;

class FileGraph {
public:
    FileGraph() = default;
    ~FileGraph();
    FileGraph(const FileGraph&) = delete;
    FileGraph& operator=(const FileGraph&) = delete;

    // Deletes the file the format names and the scene file capture would keep beside a file of
    // that name. A scene file that belongs to another captured file is deleted only when the user
    // agrees. Answers whether the scene file beside the output is gone (or was never there).
    static BOOL DeleteOldOutput(const MovieFormat& format);
    // The captured file a scene file belongs to; FALSE when it is not a readable scene file.
    static BOOL ReadSceneFileTape(const CString& sceneFile, CString* tapeName);

    // Builds the writing end into the graph; video or audio may be null (and are dropped when the
    // format has no video or no audio). 1 when built.
    int Build(EGraphBuilder& graph, const MovieFormat& format, EFilter* video, EFilter* audio);
    // Lets the multiplexer go.
    void Release();
    // The movie's end: the pictures run to it when the last picture clip ends before the sound
    // (the video end of the build, when it is a time resampler, holds its last frame).
    void SetMovieEnd(Timecode end);
    IBaseFilter* GetMultiplexer() const { return m_pMultiplexer; }

    // How far the writer has got in frames; the cached position without a multiplexer or when a
    // query fails.
    Timecode GetPosition(Timecode cached);
    // The bytes written so far; 0 without a multiplexer or when a query fails.
    LONGLONG GetBytePosition();

private:
    IBaseFilter* m_pMultiplexer = nullptr;
    struct ITimeResampler* m_pVideoEnd = nullptr;
};
