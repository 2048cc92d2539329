// The make-movie-to-file panel (template 815): the output file's name, the output format, the
// disk space and the expected size, and an AVI file maker that renders the current movie into the
// file through the player's file graph, after the CD and MIDI clips' sound is rendered.
#pragma once
#include <memory>
#include <vector>

#include "capture/Diskometer.h"
#include "output/Conformer.h"
#include "output/AudioPreRender.h"
#include "output/FileMaker.h"
#include "shell/XDC.h"

class FileConformer : public Conformer {
public:
    enum { IDD = 815, kTimerProgress = 3040, kTimerDisk = 3041, kEnterMessage = 3044 };
    enum { idName = 1247, idVideo = 1248, idAudio = 1249, idBrowse = 1255, idOptions = 1256, idPlay = 2005 };

    FileConformer();
    ~FileConformer() override;

    BOOL Create(UINT templateId, CWnd* parent) override;
    void Activate(bool show) override;
    void OnMake() override;
    void OnCancel() override;
    void OnOptions() override;

    // Back to the make-file format of the settings; the panel shows it again.
    void ResetFormat();
    // The output path from the output folder and the file name of name.
    void SetOutputFile(const char* name);
    // Stores the path (with the movie extension) as the "Output file" setting and shows its name.
    void SetOutputPath(const CString& path);
    // The folder and the name typed, with the movie extension.
    CString GetOutputPath() const;
    // The timers' work; tests call them directly.
    void OnTimer(UINT_PTR id);
    void StartMaking();
    void FinishMaking();
    // Opens the finished file with the desktop's player; FALSE with a message when it cannot.
    BOOL OnPlay();
    void OnBrowse();
    // The expected size in bytes: the last file's measured size while the movie's length is the
    // same, the file maker's projection while making, else the estimate from the format.
    double GetExpectedSize();
    // The free space of the capture folder's drive in kilobytes, as the disk meter reads it.
    double GetFreeKilobytes();
    // Its used space in kilobytes.
    double GetUsedKilobytes();
    DiskometerPie& GetPie() { return m_pie; }
    // The texts over the picture: the disk's free and used space, the size label and figure.
    CString GetFreeText() const { return m_freeText; }
    CString GetUsedText() const { return m_usedText; }
    CString GetSizeText() const { return m_sizeLabel + " " + m_sizeText; }
    // Enables make when idle and the expected size fits into the free space.
    void UpdateMakeButton();
    FileMaker* GetFileMaker() const { return m_pFileMaker.get(); }
    double GetMeasuredSize() const { return m_measuredSize; }
    CString GetFormatText() const;
    CString GetAudioText() const;
    // The video compressor the file will be written with: the installed compressor whose name
    // begins with the format's, as the file graph looks it up; empty when the graph finds none and
    // writes the pictures uncompressed.
    CString GetChosenVideoCompressor() const;
    // Whether the chosen compressor makes pictures of the format's size; when it does not, the
    // user is told which of the sizes the options offer it makes, and FALSE.
    BOOL CheckCompressorSize();
    // The picture sizes the make-file options offer: 4:3 up to 320 by 240, either side rounded
    // from the other, in order of width.
    static std::vector<CSize> OfferedSizes();
    // Of those, the sizes the installed compressor (type and code) makes of RGB pictures; all of
    // them when it cannot be asked.
    static std::vector<CSize> SizesOfCompressor(DWORD type, DWORD handler);
    // Whether the installed compressor of that name stores every frame whole (24-bit rows).
    BOOL MakesWholeFrames(const CString& compressor);
    // Whether the file made of `list` carries sound: the file graph writes a sound stream only
    // for sound on a track it mixes; CD and MIDI clips are rendered to wave files first.
    static BOOL CarriesSound(ClipList& list);

    CString m_outputFile;

protected:
    void CreateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void EnableOutputControls(BOOL enable);
    void ShowFormat();
    void OnPaintPanel();
    // The texts over the panel's picture: the format and sound on the left, the disk space and
    // the expected size in the picture's field on the right, beside the pie.
    void PaintOver(CDC* dc) override;
    // Where the pie stands: at the right of the field that holds the disk space, in the middle.
    CRect PiePlace() const;

    // Enter, Tab and leaving the field commit the name typed (message 3044 to the panel).
    XEdit m_name;
    CButton m_browse, m_play, m_options, m_video, m_audio;
    // The lines the panel shows over its picture.
    CString m_formatLine, m_audioLine, m_freeText, m_usedText, m_sizeLabel, m_sizeText;
    DiskometerPie m_pie;
    bool m_bHoldsDiskSpace = false;
    CString m_outputFolder;
    std::unique_ptr<FileMaker> m_pFileMaker;
    UINT_PTR m_progressTimer = 0, m_diskTimer = 0;
    bool m_bInTimer = false;
    double m_measuredSize = 0;
    Timecode m_measuredLength;
    double m_freeKilobytes = 0;
    CString m_wholeFramesOf;
    BOOL m_bWholeFrames = FALSE;
};

// The make-movie window's make-file panel; with create, made there when it does not exist yet.
// Null without one.
FileConformer* GetFileConformer(int create);
