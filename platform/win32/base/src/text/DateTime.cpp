// GetDateFormat and GetTimeFormat: format pictures of the locale or of the caller, Gregorian
// calendar only.
#include <cstring>
#include <string>
#include <vector>

#include "plat/CodePage.h"
#include "text/LocaleData.h"
#include "text/Text.h"
#include "w32kernel.h"
#include "winnls.h"

using namespace plat::text;

namespace {

// Returns 0 so that callers can fail in one statement. A successful call returns at least 1,
// because the terminator is counted.
int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; DateText checks the month before it calls this.
int DaysInMonth(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// 0 Sunday .. 6 Saturday.
int DayOfWeek(int y, int m, int d) {
    // January and February count as part of the year before, so that a leap day falls at the end
    // of the counted year. For 1 January 2000, y becomes 1999 and the sum is 1999 + 499 - 19 + 4 +
    // 0 + 1 = 2484, which leaves 6, a Saturday.
    static const int t[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3)
        y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

// width is a minimum: 5 at width 2 gives "05", and 12 at width 1 stays "12".
std::u16string Digits(int v, int width) {
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width)
        s.insert(s.begin(), '0');
    return std::u16string(s.begin(), s.end());
}

// A picture as a row of pieces: fields (a letter repeated) and literal text.
struct Piece {
    char16_t letter;  // 0 for literal text
    int count;
    std::u16string text;
};

// Characters found in letters become fields, and everything else is literal. The picture "dd 'of'
// MMM" with the date letters gives d twice, the text " of ", and M three times.
std::vector<Piece> Split(std::u16string_view picture, std::u16string_view letters) {
    std::vector<Piece> pieces;
    // Neighbouring literal characters join one piece, whether quoted or not, so two literal pieces
    // do not stand side by side.
    auto literal = [&](char16_t c) {
        if (pieces.empty() || pieces.back().letter)
            pieces.push_back({0, 0, {}});
        pieces.back().text += c;
    };
    for (size_t i = 0; i < picture.size();) {
        char16_t c = picture[i];
        // Has to come before the single-quote case, which would take the first quote as an opening
        // one and lose the character.
        if (c == u'\'' && i + 1 < picture.size() && picture[i + 1] == u'\'') {  // '' is one quote
            literal(u'\'');
            i += 2;
            continue;
        }
        if (c == u'\'') {  // quoted text, where '' is one quote too
            ++i;
            // A quote that is not closed makes the rest of the picture literal text.
            while (i < picture.size()) {
                if (picture[i] == u'\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                        literal(u'\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal(picture[i++]);
            }
            continue;
        }
        // The match is case-sensitive: in a date picture M is the month, while m is plain text.
        if (letters.find(c) == std::u16string_view::npos) {
            literal(c);
            ++i;
            continue;
        }
        size_t j = i;
        while (j < picture.size() && picture[j] == c)
            ++j;
        pieces.push_back({c, static_cast<int>(j - i), {}});
        i = j;
    }
    return pieces;
}

// Needs a checked date, because month and weekday index the name tables directly. One or two
// letters give numbers and three the short name, with the full name from four on: on the 5th, d is
// "5" and dd is "05".
std::u16string FormatDate(const LocaleData& d, const SYSTEMTIME& st, std::u16string_view picture) {
    std::u16string out;
    for (const Piece& p : Split(picture, u"dMyg")) {
        switch (p.letter) {
            case 0: out += p.text; break;
            case u'd':
                if (p.count <= 2)
                    out += Digits(st.wDay, p.count);
                else
                    out += p.count == 3 ? d.abbrevDays[st.wDayOfWeek] : d.days[st.wDayOfWeek];
                break;
            case u'M':
                if (p.count <= 2)
                    out += Digits(st.wMonth, p.count);
                else
                    out += p.count == 3 ? d.abbrevMonths[st.wMonth - 1] : d.months[st.wMonth - 1];
                break;
            case u'y':
                // Up to two letters show the year within its century, so 2005 is "5" for y and
                // "05" for yy. Three or more give "2005".
                if (p.count <= 2)
                    out += Digits(st.wYear % 100, p.count);
                else
                    out += Digits(st.wYear, 4);
                break;
            case u'g': out += d.era; break;
        }
    }
    return out;
}

std::u16string FormatTime(const LocaleData& d, const SYSTEMTIME& st, std::u16string_view picture,
                          DWORD flags) {
    std::vector<Piece> pieces = Split(picture, u"hHmst");
    // Dropping a field drops the separator before it (after it when it is the first field).
    auto dropped = [&](char16_t letter) {
        // TIME_NOMINUTESORSECONDS takes the seconds away too, so it appears in both tests.
        return (letter == u's' && (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS))) ||
               (letter == u'm' && (flags & TIME_NOMINUTESORSECONDS)) ||
               (letter == u't' && (flags & TIME_NOTIMEMARKER));
    };
    std::vector<bool> keep(pieces.size(), true);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].letter || !dropped(pieces[i].letter))
            continue;
        keep[i] = false;
        // Steps back over the literal text before the dropped field. If k ends above 0, a field
        // stands before that text and the text goes too: "h:mm:ss tt" without seconds becomes
        // "h:mm tt". At k == 0 this is the first field and the text after it goes instead: "tt
        // h:mm" without the marker becomes "h:mm".
        size_t k = i;
        while (k > 0 && !pieces[k - 1].letter)
            --k;
        if (k > 0) {
            for (size_t j = k; j < i; ++j)
                keep[j] = false;
        } else {
            for (size_t j = i + 1; j < pieces.size() && !pieces[j].letter; ++j)
                keep[j] = false;
        }
    }
    std::u16string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!keep[i])
            continue;
        const Piece& p = pieces[i];
        char16_t letter = p.letter;
        // Only the hour's meaning changes, and the width stays: at 15 hours, h gives "15" instead
        // of "3". The AM/PM marker is kept unless its own flag removes it.
        if (letter == u'h' && (flags & TIME_FORCE24HOURFORMAT))
            letter = u'H';
        const int width = p.count >= 2 ? 2 : 1;
        switch (letter) {
            case 0: out += p.text; break;
            // Hours 0 and 12 both show as 12 on the twelve-hour clock; 15 shows as 3.
            case u'h': out += Digits(st.wHour % 12 == 0 ? 12 : st.wHour % 12, width); break;
            case u'H': out += Digits(st.wHour, width); break;
            case u'm': out += Digits(st.wMinute, width); break;
            case u's': out += Digits(st.wSecond, width); break;
            case u't': {
                std::u16string_view marker = st.wHour < 12 ? d.am : d.pm;
                // A single t gives the first character of the marker, and an empty marker adds
                // nothing.
                out += p.count == 1 ? marker.substr(0, 1) : marker;
                break;
            }
        }
    }
    return out;
}

template <class Ch, class Str>
int Deliver(const Str& text, Ch* dest, int capacity) {
    // The terminator counts both in the size returned and in the room needed: "12:30" takes 6. A
    // buffer that is too small is left untouched.
    int need = static_cast<int>(text.size()) + 1;
    if (capacity == 0)
        return need;
    if (need > capacity)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(dest, text.c_str(), need * sizeof(Ch));
    return need;
}

// The date or time text, or an error code.
struct Result {
    std::u16string text;
    // 0 means success; text is used only in that case.
    DWORD error = 0;
};

// Shares its signature with TimeText, so that Wide and Narrow can run either one. Errors travel
// back in the Result, and the wrappers set the last-error code.
Result DateText(LCID locale, DWORD flags, const SYSTEMTIME* date, const char16_t* format) {
    const LocaleData* d = FindLocale(locale);
    if (!d)
        return {{}, ERROR_INVALID_PARAMETER};
    const DWORD known = DATE_SHORTDATE | DATE_LONGDATE | DATE_USE_ALT_CALENDAR | DATE_LTRREADING |
                        DATE_RTLREADING | LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP;
    // A picture from the caller replaces the locale's own, so it cannot be combined with the flags
    // that choose or qualify a locale picture. Short with long, and left-to-right with
    // right-to-left, are refused as well.
    if ((flags & ~known) || ((flags & DATE_SHORTDATE) && (flags & DATE_LONGDATE)) ||
        ((flags & DATE_LTRREADING) && (flags & DATE_RTLREADING)) ||
        (format && (flags & (DATE_SHORTDATE | DATE_LONGDATE | LOCALE_NOUSEROVERRIDE))))
        return {{}, ERROR_INVALID_FLAGS};
    SYSTEMTIME st;
    if (date) {
        st = *date;
        // The month is checked before DaysInMonth uses it as an index. 29 February passes for 2000
        // and fails for 1900.
        if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
            st.wDay > DaysInMonth(st.wYear, st.wMonth))
            return {{}, ERROR_INVALID_PARAMETER};
    } else {
        GetLocalTime(&st);
    }
    // Computed for the current date as well. The result lies in 0 to 6, so FormatDate can index
    // the day names with it whatever the caller had stored there.
    st.wDayOfWeek = static_cast<WORD>(DayOfWeek(st.wYear, st.wMonth, st.wDay));  // never trusted
    // The caller's picture comes first, then the long one on request; without either flag the
    // short date is used.
    const char16_t* picture = format                    ? format
                              : (flags & DATE_LONGDATE) ? d->longDate
                                                        : d->shortDate;
    Result r;
    // The reading-order mark goes in front of the text and counts towards the size the caller gets
    // back.
    if (flags & DATE_RTLREADING)
        r.text += u'\x200F';
    else if (flags & DATE_LTRREADING)
        r.text += u'\x200E';
    r.text += FormatDate(*d, st, picture);
    return r;
}

Result TimeText(LCID locale, DWORD flags, const SYSTEMTIME* time, const char16_t* format) {
    const LocaleData* d = FindLocale(locale);
    if (!d)
        return {{}, ERROR_INVALID_PARAMETER};
    const DWORD known = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER |
                        TIME_FORCE24HOURFORMAT | LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP;
    if ((flags & ~known) || (format && (flags & LOCALE_NOUSEROVERRIDE)))
        return {{}, ERROR_INVALID_FLAGS};
    SYSTEMTIME st;
    if (time) {
        st = *time;
        // Only the three fields that a time picture can show are checked. The date part of the
        // structure may hold anything.
        if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59)
            return {{}, ERROR_INVALID_PARAMETER};
    } else {
        GetLocalTime(&st);
    }
    return {FormatTime(*d, st, format ? format : d->timeFormat, flags), 0};
}

template <class Fn>
int Wide(Fn fn, LCID locale, DWORD flags, const SYSTEMTIME* when, LPCWSTR format, LPWSTR dest,
         int cch) {
    // The buffer arguments are checked before any formatting. A NULL dest is fine with cch 0,
    // which asks for the size.
    if (cch < 0 || (cch > 0 && !dest))
        return Fail(ERROR_INVALID_PARAMETER);
    Result r = fn(locale, flags, when, format);
    if (r.error)
        return Fail(r.error);
    return Deliver(r.text, dest, cch);
}

template <class Fn>
int Narrow(Fn fn, LCID locale, DWORD flags, const SYSTEMTIME* when, LPCSTR format, LPSTR dest,
           int cch) {
    if (cch < 0 || (cch > 0 && !dest))
        return Fail(ERROR_INVALID_PARAMETER);
    // One code page serves both directions: it reads the caller's picture and encodes the result.
    const UINT cp = CodePageForLocale(locale, flags);
    std::u16string wideFormat;
    if (format)
        wideFormat = plat::AnsiToWide(format, cp);
    // No picture has to stay NULL, because an empty one means something else: NULL selects the
    // locale's picture, while "" produces an empty text and returns 1. wideFormat outlives the
    // call, so the pointer stays valid.
    Result r = fn(locale, flags, when, format ? wideFormat.c_str() : nullptr);
    if (r.error)
        return Fail(r.error);
    // Sizes are in bytes here, so a double-byte character takes two of cch.
    return Deliver(plat::WideToAnsi(r.text, cp), dest, cch);
}

}  // namespace

// A NULL lpDate stands for the current local time, and the time functions below treat lpTime the
// same way.
int WINAPI GetDateFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCWSTR lpFormat,
                          LPWSTR lpDateStr, int cchDate) {
    return Wide(DateText, Locale, dwFlags, lpDate, lpFormat, lpDateStr, cchDate);
}

int WINAPI GetDateFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCSTR lpFormat,
                          LPSTR lpDateStr, int cchDate) {
    return Narrow(DateText, Locale, dwFlags, lpDate, lpFormat, lpDateStr, cchDate);
}

int WINAPI GetTimeFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCWSTR lpFormat,
                          LPWSTR lpTimeStr, int cchTime) {
    return Wide(TimeText, Locale, dwFlags, lpTime, lpFormat, lpTimeStr, cchTime);
}

int WINAPI GetTimeFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCSTR lpFormat,
                          LPSTR lpTimeStr, int cchTime) {
    return Narrow(TimeText, Locale, dwFlags, lpTime, lpFormat, lpTimeStr, cchTime);
}
