// The toolbox's media tool for sound clips (template 1074): besides the trimmer's controls, a
// picture of the clip's whole sound whose trimmed-off parts are coloured. The picture is drawn
// again only when the asset or the trim changed.
#pragma once
#include <memory>

#include "model/RefPtr.h"
#include "model/Timecode.h"
#include "shell/SmallDialogs.h"
#include "views/MediaTool.h"

class Asset;
class WaveformData;

class AudioTool : public MediaTool {
    DECLARE_DYNAMIC(AudioTool)
public:
    enum { IDD = 1074, idPicture = 1889 };

    explicit AudioTool(CWnd* parent = NULL);
    ~AudioTool() override;

    void UpdateControls() override;

    PiconWnd& GetPicture() { return m_picture; }
    WaveformData* GetWaveformData() const { return m_pWaveform.get(); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    RefPtr<Asset> m_cachedAsset;
    Timecode m_cachedTrimStart = -1;
    Timecode m_cachedTrimEnd = -1;
    Timecode m_cachedLength = -1;
    std::unique_ptr<WaveformData> m_pWaveform;
    PiconWnd m_picture;
};
