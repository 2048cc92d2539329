// The asset kind that describes how one picture changes into the next. Placed as a clip of its
// own over the cut; the layout engine asks it how long it may be and whether the box can run it
// on tape, the tape makers load it into the box as wipe, slide and fade codes, and the video
// mixer draws it in software.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "model/Asset.h"
#include "model/RefPtr.h"

class KestorEffect;

class Transition : public Asset {
    DECLARE_SERIAL(Transition)
public:
    enum { typeNoTransition = 0, typeDissolve = 1, typeFade = 2, typePatternWipe = 3 };
    enum { wipeAlpha = 18, wipeNone = 20 };

    Transition();
    Transition(const Transition& other);
    ~Transition() override = default;

    // A new heap transition of that type named by string nameId; no file, range 0.
    static Transition* TransitionOfType(int type, int nameId);
    // Type, name and aspect of the other; no cached picture.
    static Transition* TransitionCopy(const Transition& other) { return new Transition(other); }

    Transition* Clone() const override;
    // The asset body, then the type and the name id.
    void Serialize(CArchive& ar) override;
    BOOL CreatePicon(Dib& picon, Clip* clip, Timecode offset) override;
    int GetType() const override { return typeTransition; }
    int GetDefaultTrack() const override { return 0; }
    CString GetTypeName(Clip* clip = NULL) override;
    CString GetDisplayName(Clip* clip = NULL) override;

    virtual BOOL IsPatternWipe() const { return FALSE; }
    virtual int GetReverseType() const;
    virtual int GetWipeType() const;
    virtual int GetSlideType() const;
    virtual int GetFadeType() const;
    // A fade goes through black; the layout lays it over the cut by halves.
    virtual BOOL IsFade() const { return m_nType == typeFade; }
    virtual BOOL IsNotFade() const { return !IsFade(); }
    // Off with the make-tape constraints on for the alpha wipe and the dissolve.
    virtual BOOL IsAllowedOnTape() const;
    virtual BOOL IsAlphaWipe() const { return GetWipeType() == wipeAlpha; }
    // Whether the transition may be dropped at the position on the target clip (at the target's
    // start: between it and the clip before); a refusal loads its reason into the message.
    BOOL CheckFits(Clip* target, Timecode position, CString* message) const;
    // The longest the transition clip may be.
    virtual Timecode GetMaxDuration(Clip* clip) const;
    // Set the box's in- and out-effect for the clip (none: the graphic's own fade). Always 1: the
    // tape maker learns of trouble with the box from its own calls.
    int LoadInEffect(KestorEffect* effect, Clip* clip) const;
    int LoadOutEffect(KestorEffect* effect, Clip* clip) const;

    // Composes the picture shown at the progress (0 to 1) into the destination, which may be one
    // of the sources. A missing source counts as black. A kind without a software drawing is
    // traced and leaves the destination as it was.
    void Mix(Clip* clip, Dib* destination, Dib* pictureA, Dib* pictureB, double progress);
    // The 256 levels of the alpha wipe at the progress: how far each pattern value has gone
    // from the first picture (0) to the second (255), with a soft edge 10 values wide.
    static void MakeAlphaTable(BYTE table[256], double progress, const Clip* clip);

    // The transition's picture at the size and aspect, made again only when one of them changed
    // since the last request (an empty answer is asked for again each time). Counted reference.
    RefPtr<Dib> GetCachedPicture(int width, int height, double aspect);

    // 4 seconds with the make-tape constraints on, else 10.
    static Timecode DefaultDuration();

    int GetTransitionType() const { return m_nType; }
    int GetNameId() const { return m_nNameId; }

protected:
    // The box's codes of the effect in one direction; in is the in-effect.
    void LoadEffect(KestorEffect* effect, Clip* clip, bool in) const;

    static void Dissolve(Dib* destination, Dib* first, Dib* second, double progress);
    static void Fade(Clip* clip, Dib* destination, Dib* pictureA, Dib* pictureB, double progress);
    // A dip through black between two clips: A darkens to black by the middle, B comes up from it.
    static void FadeThroughBlack(Dib* destination, Dib* pictureA, Dib* pictureB, double progress);
    // The destination becomes the picture (copied unless it is the picture) darkened to the level.
    static void Scaled(Dib* destination, Dib* picture, double level);
    static void Slide(int effect, bool mainTrack, Dib* destination, Dib* first, Dib* second, double progress);
    static void CornerSlide(int effect, bool mainTrack, Dib* destination, Dib* first, Dib* second,
                            double progress);
    static void Push(int effect, Dib* destination, Dib* first, Dib* second, double progress);
    static void EdgeWipe(int effect, Dib* destination, Dib* first, Dib* second, double progress);
    void AlphaWipe(Dib* destination, Dib* first, Dib* second, double progress, Clip* clip);

    int m_nType;
    int m_nNameId;

private:
    // The lowest and highest value (low byte, high byte) of each run of 16 pixels of the alpha
    // wipe's pattern, row by row, made with the pattern.
    typedef std::vector<uint16_t> PatternRanges;
    enum { kPatternRun = 32 };
    // The cached picture at the size for the alpha wipe, with its ranges.
    RefPtr<Dib> GetAlphaPattern(int width, int height, std::shared_ptr<const PatternRanges>* ranges);
    RefPtr<Dib> CachedPictureLocked(int width, int height, double aspect);

    // Clips share their asset, so the playback graph's streaming threads and the player's loads
    // may ask for the picture at once.
    std::mutex m_pictureLock;
    RefPtr<Dib> m_cachedPicture;
    double m_cachedAspect = 0.0;
    std::shared_ptr<const PatternRanges> m_patternRanges;
    const Dib* m_patternRangesOf = nullptr;
};
