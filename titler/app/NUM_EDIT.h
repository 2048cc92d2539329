// Three controls that edit one number together: NUM_EDIT, an edit field holding a value with a
// range, a step and display rules; SPINBUT, a small up/down button that steps the field with
// auto-repeat (fast while the pointer is dragged beyond it); and SLIDER, a scroll bar that mirrors
// the field. The spin button talks to its field only through the step messages of FControls.h.
#pragma once
#include <afxwin.h>

#include "app/FControls.h"
#include "app/OWNERDRAW_BUTTON.h"

class CDataExchange;

class NUM_EDIT : public FEDIT {
    DECLARE_DYNCREATE(NUM_EDIT)
public:
    enum {
        NE_INTEGER = 0x02,    // shown as a whole number
        NE_HUNDREDTHS = 0x04, // every stored value is a multiple of 0.01
        NE_EMPTY_OK = 0x08,   // an empty field is "no value"
    };
    // "No value" under NE_EMPTY_OK: never clamped, rounded or mirrored, always shown empty.
    static constexpr double kNoValue = 2147483624.0;

    NUM_EDIT() = default;
    // A non-zero partner id makes the parent's scroll bar of that id mirror the value.
    int Create(int id, CWnd* parent, int flags, int partnerId);

    void SetMinimum(double v) { m_minimum = v; }
    void SetMinimumInt(int v) { m_minimum = v; }
    void SetMaximum(double v) { m_maximum = v; }
    void SetMaximumInt(int v) { m_maximum = v; }
    void SetRange(double lo, double hi) { m_minimum = lo, m_maximum = hi; }
    void SetRangeInt(int lo, int hi) { m_minimum = lo, m_maximum = hi; }
    void SetStep(double v) { m_step = v; }
    void SetStepInt(int v) { m_step = v; }
    double GetMinimum() const { return m_minimum; }
    double GetMaximum() const { return m_maximum; }
    double GetStep() const { return m_step; }
    int GetFlags() const { return m_flags; }
    CWnd* GetPartner() const { return m_partner; }
    // The id its notifications carry (the control id unless told otherwise).
    void SetReportId(int id) { m_reportId = id; }

    // The field's value (an unreadable field keeps the stored one).
    double GetValue();
    int HasValue();
    void SetValue(double v);
    void SetIntValue(int v);
    // The minimum when set, else no value.
    void SetValueOrEmpty(int set);
    // The dialog data exchange of the value; saving with validate checks the range the
    // framework's way.
    void ExchangeDouble(CDataExchange* dx, double& value, BOOL validate);
    void ExchangeInt(CDataExchange* dx, int& value, BOOL validate);

    // The value stored last, without reading the field.
    double GetStoredValue() const { return m_value; }
    // The field's text read as a number into value; FALSE (value unchanged) when unreadable.
    BOOL Parse(double& value) const;
    double Clamp(double x) const;
    void Display(double v);

protected:
    afx_msg LRESULT OnStepUp(WPARAM, LPARAM count);
    afx_msg LRESULT OnStepDown(WPARAM, LPARAM count);
    afx_msg LRESULT OnStepDone(WPARAM, LPARAM);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

private:
    bool IsNoValue(double v) const { return (m_flags & NE_EMPTY_OK) && v == kNoValue; }
    double Hundredths(double v) const;
    void Step(int count, bool up);
    void Exchange(CDataExchange* dx, double& value, BOOL validate);

    int m_flags = 0;
    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 100.0;
    double m_step = 1.0;
    CWnd* m_partner = nullptr;
    int m_reportId = 0;
};

// A scroll bar that mirrors a numeric field: a scroll sets the field and tells the parent.
class SLIDER : public CScrollBar {
    DECLARE_DYNCREATE(SLIDER)
public:
    BOOL Create(int id, CWnd* parent, NUM_EDIT* partner);
    // One scroll step as the scroll bar's notification gives it.
    void Scroll(UINT code, UINT thumb);

protected:
    afx_msg void HScroll(UINT code, UINT thumb);
    afx_msg void OnHScroll(UINT code, UINT thumb, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

private:
    NUM_EDIT* m_partner = nullptr;
};

// The up/down button of a numeric field. Zones: 0 none, 1 upper half, 2 lower half, 3 above the
// button, 4 below it.
class SPINBUT : public OWNERDRAW_BUTTON {
    DECLARE_DYNAMIC(SPINBUT)
public:
    enum { kTimer = 101, kSlowRepeat = 250, kFastRepeat = 10 };
    SPINBUT();
    ~SPINBUT() override;

    int Create(int id, CWnd* parent, CWnd* partner);
    void SetRepeatInterval(int ms);
    int HitZone(int y) const;
    int GetZone() const { return m_zone; }
    int GetRepeatInterval() const { return m_interval; }
    void BeginPaint(LPDRAWITEMSTRUCT item) override;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    void Press(CPoint point);
    void PostStep();

    int m_zone = 0;
    int m_interval = kSlowRepeat;
    int m_repeatCount = 0;
    CWnd* m_partner = nullptr;
};
