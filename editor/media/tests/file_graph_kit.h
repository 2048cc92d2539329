// Joining the player window's chains to a file graph as the file-making mode joins them, for the
// file graph's tests and its benchmark.
#pragma once
#include "media/PlayerWnd.h"
#include "model/MovieFormat.h"

namespace mediatest {

// The format of a movie made into C:\out\movie.avi: pictures of the size at the rate through the
// named compressor, sound at the 22 kHz stereo defaults.
inline MovieFormat FileFormat(int width, int height, int rate, const char* compressor) {
    MovieFormat format;
    format.SetDefaults22kStereo();
    format.m_outputFile = "C:\\out\\movie.avi";
    format.m_nVideoWidth = width;
    format.m_nVideoHeight = height;
    format.m_nVideoRate = rate;
    format.m_videoCompressor = compressor;
    return format;
}

// The sources of the movie's graph in the file-making mode, their clips loaded.
inline void LoadForFile(PlayerWnd& player) {
    for (EFilter* source : player.GetSources()) {
        source->SetMode(QuartzWnd::modeFile);
        source->LoadClips(player.GetClipList());
    }
}

// Takes the renderer at the end of a chain out, and the FIFO in front of it (the file-making mode
// renders neither); answers the chain's last filter.
inline EFilter Unrender(PlayerWnd& player, EFilter start) {
    EFilter last = start.DownstreamFilter();
    for (int i = 0; i < 2; i++) {
        EPin in = last.GetInputPin(0);
        EPin out = in.ConnectedTo();
        EFilter feeder = out.Filter();
        player.GetGraphBuilder().Disconnect(out, in);
        player.GetGraphBuilder().Get()->RemoveFilter(last.Get());
        last = feeder;
        if (last.QueryName().rfind("Fifo", 0) != 0)
            break;
    }
    return last;
}

// The player's source whose name begins with the prefix; empty when there is none.
inline EFilter Source(PlayerWnd& player, const char* prefix) {
    for (EFilter* source : player.GetSources())
        if (source->QueryName().rfind(prefix, 0) == 0)
            return *source;
    return EFilter();
}

}  // namespace mediatest
