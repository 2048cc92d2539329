// The timecode controls: TimeEdit shows and edits one time with a maximum (fields chosen with the
// mouse or the arrow keys, typed digit by digit or written out with its separators, or stepped);
// TimecodeCtrl sets a TimeEdit and two repeating step buttons on a segment of the parent's skin
// and passes their messages on.
#pragma once
#include <afxwin.h>

#include <vector>

#include "model/Dib.h"
#include "model/DibSection.h"
#include "model/Timecode.h"
#include "shell/DibButton.h"

// Between the edit, the control and the parent.
#define WM_TIME_CHANGED 3026   // wParam: the sender's control id, lParam: the time in frames
#define WM_TIME_EDIT_DONE 3027 // Enter or Escape
#define WM_TIME_EDIT_FOCUS 3034
#define WM_TIME_EDIT_STEPPING 3046

#define ID_TIMECODE_UP 1902
#define ID_TIMECODE_DOWN 1903
#define ID_TIMECODE_EDIT 1904

class TimeEdit : public CWnd {
    DECLARE_DYNAMIC(TimeEdit)
public:
    enum { fieldNone = 0, fieldHours = 1, fieldMinutes = 2, fieldSeconds = 3, fieldFrames = 4 };
    enum { formatFull = 1, formatMinutes = 2, formatSeconds = 3, formatFrames = 4 };

    TimeEdit();

    BOOL Create(UINT id, CWnd* parent, const RECT& rect, COLORREF selectedText, COLORREF selectedBack,
                COLORREF normalText, COLORREF normalBack);
    void SetTime(Timecode time);
    Timecode GetTime() const { return m_time; }
    void SetMaximum(Timecode maximum) { m_maximum = maximum; }
    Timecode GetMaximum() const { return m_maximum; }
    void SetMinimumFrames(int frames) { m_minimumFrames = frames; }
    void SetFormat(int format) { m_format = format; }
    void SetFrameStep(int step) { m_frameStep = step; }
    void SetFramesFixed(BOOL fixed) { m_framesFixed = fixed; }
    void SetStepping(BOOL stepping) { m_stepping = stepping; }
    int GetSelectedField() const { return m_selectedField; }
    void SelectField(int field);

    void StepUp(int field);
    void StepDown(int field);
    void TypeDigit(int digit);
    // A ':' or '.' typed: what is typed is then a time written as the field shows it.
    void TypeSeparator(char separator);
    // Ends what is being typed: it is taken (and the parent told), or refused with a beep and the
    // time from before it; false when refused.
    BOOL FinishTyping();
    void NextField();
    void PreviousField();
    // The step of the selected field, held to the maximum, shown and reported at once.
    void Step(BOOL up);
    void Layout();
    const CRect& GetSegmentRect(int segment) const { return m_segments[segment]; }
    const DibSection& GetPicture() const { return m_picture; }

protected:
    void Clamp();
    void Repaint();
    void TakeFocus();
    void NotifyChanged();
    int FieldValue(int field) const;
    void SetFieldValue(int field, int value);
    void MoveToField(int field);
    int FieldAfter(int field) const;

    // What is typed from the first key on until a field is chosen, Return or Escape, a step or the
    // focus leaving: the numbers, each closed by its second digit or by the separator after it.
    struct Typed {
        int value;
        BOOL closed;
        char separator;  // 0 when none followed
    };
    void BeginTyping();
    // The typed numbers written into the time, from the field where they fit the form; false when
    // they fit nowhere or (finally) one is too large for its field. next is the field the next
    // digit goes to, fieldNone when the text fills the form.
    BOOL ReadTyped(BOOL finally, Timecode& time, int& next) const;
    void ShowTyped();
    void RefuseTyped();

    BOOL PreTranslateMessage(MSG* msg) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg LRESULT OnStepping(WPARAM, LPARAM);
    afx_msg void OnNextField();
    afx_msg void OnPreviousField();
    DECLARE_MESSAGE_MAP()

    Timecode m_time;
    Timecode m_maximum;
    int m_minimumFrames;
    int m_digitsTyped;
    BOOL m_framesFixed;
    BOOL m_stepping;
    int m_frameStep;
    int m_selectedField;
    int m_format;
    CRect m_segments[7];
    DibSection m_picture;
    COLORREF m_selectedText;
    COLORREF m_selectedBack;
    COLORREF m_normalText;
    COLORREF m_normalBack;
    // The time the parent last had from this edit or gave it.
    Timecode m_parentTime;
    BOOL m_bTyping = FALSE;
    BOOL m_bSeparated = FALSE;  // a separator was typed
    BOOL m_bRefused = FALSE;    // keys are let go until the typing ends
    Timecode m_typedFrom;
    int m_typedField = fieldNone;
    std::vector<Typed> m_typed;
};

class TimecodeCtrl : public CWnd {
    DECLARE_DYNAMIC(TimecodeCtrl)
public:
    TimecodeCtrl();

    BOOL Create(UINT id, CWnd* parent, const RECT& rect, BOOL shortFormat, BOOL stepBySample, Timecode maximum,
                Dib* background, POINT backgroundOrigin, const RECT& editRect, COLORREF selectedText,
                COLORREF selectedBack, COLORREF normalText, COLORREF normalBack);
    // The owner adds the two buttons; their text names their skin bitmaps.
    BOOL CreateStepButton(BOOL up, const RECT& rect, LPCTSTR bitmapName);

    void SetTime(Timecode time) { m_edit.SetTime(time); }
    Timecode GetTime() const { return m_edit.GetTime(); }
    void SetMaximum(Timecode maximum) { m_edit.SetMaximum(maximum); }
    Timecode GetMaximum() const { return m_edit.GetMaximum(); }
    void SetMinimumFrames(int frames) { m_edit.SetMinimumFrames(frames); }
    void EnableWindow(BOOL enable);
    void ShowStepButtons(int showCommand);

    TimeEdit& GetEdit() { return m_edit; }
    StepButton& GetStepButton(BOOL up) { return up ? m_up : m_down; }

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnStep(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTimeChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEditDone(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnToolTipNeedText(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    StepButton m_down;
    StepButton m_up;
    TimeEdit m_edit;
    Dib* m_pBackground;  // not owned
    CPoint m_backgroundOrigin;
};
