// Locales: the known locales' data, the user, system and thread locales, and GetLocaleInfo.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "plat/CodePage.h"
#include "plat/IniFile.h"
#include "plat/Root.h"
#include "plat/System.h"
#include "plat/Trace.h"
#include "text/LocaleData.h"
#include "text/Text.h"
#include "w32kernel.h"
#include "winnls.h"

namespace plat::text {
namespace {

// clang-format off
// Each locale: identifier, ANSI and OEM code pages, country code; names of the language (shown,
// English, abbreviated, native) and of the country (English, abbreviated, native); list, decimal
// and thousands separators, grouping, currency, measure; date and time separators; short date,
// long date and time pictures; morning and afternoon markers, era, first day of the week; the
// names of the days (Sunday first) and months, full and abbreviated.
#define ENGLISH_DAYS {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", \
                      u"Saturday"}
#define ENGLISH_ABBREV_DAYS {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"}
#define ENGLISH_MONTHS {u"January", u"February", u"March", u"April", u"May", u"June", u"July", \
                        u"August", u"September", u"October", u"November", u"December"}
#define ENGLISH_ABBREV_MONTHS {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", \
                               u"Sep", u"Oct", u"Nov", u"Dec"}
// The suffix joins each number by literal concatenation, so s must itself be a u"" literal:
// NUMBERED_MONTHS(u"월") starts with u"1월".
#define NUMBERED_MONTHS(s) {u"1" s, u"2" s, u"3" s, u"4" s, u"5" s, u"6" s, u"7" s, u"8" s, \
                            u"9" s, u"10" s, u"11" s, u"12" s}

// Order matters here: ResolveLocale answers a language without a country with the first row of
// that language, so 1033 standing before 2057 makes plain English (9) resolve to the United
// States. The initialisers are positional and must follow the field order of LocaleData. The rows
// live as long as the process, so pointers to them can be handed out freely.
const LocaleData kLocales[] = {
    {1033, 1252, 437, 1,
     u"English (United States)", u"English", u"ENU", u"English",
     u"United States", u"USA", u"United States",
     u",", u".", u",", u"3;0", u"$", 1,
     u"/", u":",
     u"M/d/yyyy", u"dddd, MMMM dd, yyyy", u"h:mm:ss tt",
     u"AM", u"PM", u"A.D.", 6,
     ENGLISH_DAYS, ENGLISH_ABBREV_DAYS, ENGLISH_MONTHS, ENGLISH_ABBREV_MONTHS},
    {2057, 1252, 850, 44,
     u"English (United Kingdom)", u"English", u"ENG", u"English",
     u"United Kingdom", u"GBR", u"United Kingdom",
     u",", u".", u",", u"3;0", u"\u00A3", 0,
     u"/", u":",
     u"dd/MM/yyyy", u"dd MMMM yyyy", u"HH:mm:ss",
     u"AM", u"PM", u"A.D.", 0,
     ENGLISH_DAYS, ENGLISH_ABBREV_DAYS, ENGLISH_MONTHS, ENGLISH_ABBREV_MONTHS},
    {1037, 1255, 862, 972,
     u"Hebrew", u"Hebrew", u"HEB", u"עברית",
     u"Israel", u"ISR", u"ישראל",
     u",", u".", u",", u"3;0", u"\u20AA", 0,
     u"/", u":",
     u"dd/MM/yyyy", u"dddd dd MMMM yyyy", u"HH:mm:ss",
     u"AM", u"PM", u"לספירה", 6,
     {u"יום ראשון", u"יום שני", u"יום שלישי", u"יום רביעי", u"יום חמישי", u"יום שישי", u"שבת"},
     {u"יום א", u"יום ב", u"יום ג", u"יום ד", u"יום ה", u"יום ו", u"שבת"},
     {u"ינואר", u"פברואר", u"מרץ", u"אפריל", u"מאי", u"יוני", u"יולי", u"אוגוסט", u"ספטמבר",
      u"אוקטובר", u"נובמבר", u"דצמבר"},
     {u"ינו", u"פבר", u"מרץ", u"אפר", u"מאי", u"יונ", u"יול", u"אוג", u"ספט", u"אוק", u"נוב",
      u"דצמ"}},
    {3073, 1256, 720, 20,
     u"Arabic (Egypt)", u"Arabic", u"ARE", u"العربية",
     u"Egypt", u"EGY", u"مصر",
     u";", u".", u",", u"3;0", u"ج.م.", 0,
     u"/", u":",
     u"dd/MM/yyyy", u"dd MMMM, yyyy", u"hh:mm:ss tt",
     u"ص", u"م", u"م", 5,
     {u"الأحد", u"الإثنين", u"الثلاثاء", u"الأربعاء", u"الخميس", u"الجمعة", u"السبت"},
     {u"الأحد", u"الإثنين", u"الثلاثاء", u"الأربعاء", u"الخميس", u"الجمعة", u"السبت"},
     {u"يناير", u"فبراير", u"مارس", u"أبريل", u"مايو", u"يونيو", u"يوليو", u"أغسطس", u"سبتمبر",
      u"أكتوبر", u"نوفمبر", u"ديسمبر"},
     {u"يناير", u"فبراير", u"مارس", u"أبريل", u"مايو", u"يونيو", u"يوليو", u"أغسطس", u"سبتمبر",
      u"أكتوبر", u"نوفمبر", u"ديسمبر"}},
    {1042, 949, 949, 82,
     u"Korean", u"Korean", u"KOR", u"한국어",
     u"Korea", u"KOR", u"대한민국",
     u",", u".", u",", u"3;0", u"\u20A9", 0,
     u"-", u":",
     u"yyyy-MM-dd", u"yyyy'년' M'월' d'일' dddd", u"tt h:mm:ss",
     u"오전", u"오후", u"서기", 6,
     {u"일요일", u"월요일", u"화요일", u"수요일", u"목요일", u"금요일", u"토요일"},
     {u"일", u"월", u"화", u"수", u"목", u"금", u"토"},
     NUMBERED_MONTHS(u"월"), NUMBERED_MONTHS(u"월")},
    {1041, 932, 932, 81,
     u"Japanese", u"Japanese", u"JPN", u"日本語",
     u"Japan", u"JPN", u"日本",
     u",", u".", u",", u"3;0", u"\u00A5", 0,
     u"/", u":",
     u"yyyy/MM/dd", u"yyyy'年'M'月'd'日'", u"H:mm:ss",
     u"午前", u"午後", u"西暦", 6,
     {u"日曜日", u"月曜日", u"火曜日", u"水曜日", u"木曜日", u"金曜日", u"土曜日"},
     {u"日", u"月", u"火", u"水", u"木", u"金", u"土"},
     NUMBERED_MONTHS(u"月"), NUMBERED_MONTHS(u"月")},
    {2052, 936, 936, 86,
     u"Chinese (PRC)", u"Chinese", u"CHS", u"中文",
     u"People's Republic of China", u"CHN", u"中华人民共和国",
     u",", u".", u",", u"3;0", u"\uFFE5", 0,
     u"/", u":",
     u"yyyy/M/d", u"yyyy'年'M'月'd'日'", u"H:mm:ss",
     u"上午", u"下午", u"公元", 0,
     {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"},
     {u"日", u"一", u"二", u"三", u"四", u"五", u"六"},
     {u"一月", u"二月", u"三月", u"四月", u"五月", u"六月", u"七月", u"八月", u"九月", u"十月",
      u"十一月", u"十二月"},
     NUMBERED_MONTHS(u"月")},
};
// clang-format on

const LocaleData* Exact(LCID lcid) {
    // Just the language identifier, the low 16 bits, is compared, so sort bits above it are
    // ignored: 0x10409 finds the row of 1033 (0x0409). Callers that keep the result store the
    // row's own lcid, not the value they were given.
    for (const LocaleData& d : kLocales)
        if (LANGIDFROMLCID(d.lcid) == LANGIDFROMLCID(lcid))
            return &d;
    return nullptr;
}

// ---- the machine's, the user's and the thread's locale ----

std::atomic<LCID> g_user{0};  // 0: not decided yet
// True from SetUserLocale until ResetUserLocale; while it holds, a root change leaves g_user
// alone.
std::atomic<bool> g_userChosen{false};
// Cached answer of MachineLocale, where 0 means that the setting has to be read again.
std::atomic<LCID> g_system{0};
std::once_flag g_rootHook;
// 0 means that the thread has made no choice and follows the user locale.
thread_local LCID t_thread = 0;

// Reads the setting on first use and serves it from g_system until a root change or
// ResetUserLocale clears that. The result is never 0 and always names a row of kLocales, which
// lets UserLocale copy it unchecked.
LCID MachineLocale() {
    // The hook must be registered once however many threads arrive here first, and before anything
    // is cached, or a root change could leave a stale locale behind.
    std::call_once(g_rootHook, [] {
        OnRootChange([] {
            g_system = 0;
            // A user locale that was merely copied from the machine's goes stale with it, while
            // one set through SetUserLocale has to survive the change.
            if (!g_userChosen)
                g_user = 0;
        });
    });
    LCID l = g_system.load();
    if (l)
        return l;
    std::string text = MachineSetting("Machine", "Locale", "");
    LCID parsed = 0;
    if (!text.empty()) {
        char* end = nullptr;
        // Base 16 is used only after an explicit 0x with at least one character behind it.
        // Otherwise the text is decimal, even with leading zeros, so "0x0412" and "1042" both give
        // 1042.
        bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        unsigned long v = std::strtoul(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
        // The whole text has to be a number: "1042x" stops at the x and is refused, as is a number
        // with no row in the table.
        if (end && *end == 0 && Exact(static_cast<LCID>(v)))
            parsed = Exact(static_cast<LCID>(v))->lcid;
        else
            Trace("machine.ini Locale \"%s\" is not a known locale; using 1033", text.c_str());
    }
    // The fallback is cached like a real setting, so a bad value is traced when it is read and not
    // on each later call.
    l = parsed ? parsed : 1033;
    g_system = l;
    return l;
}

LCID UserLocale() {
    // Called even when g_user is already set, because this call also registers the root hook.
    LCID system = MachineLocale();
    LCID l = g_user.load();
    if (l)
        return l;
    // The exchange succeeds only while g_user is still 0. If SetUserLocale stores a choice after
    // the load above, that choice is kept and the final load returns it instead of the machine's
    // locale.
    LCID expected = 0;
    g_user.compare_exchange_strong(expected, system);
    return g_user.load();
}

// The fallback isn't stored in t_thread, so a thread without its own choice sees later changes of
// the user locale.
LCID ThreadLocale() { return t_thread ? t_thread : UserLocale(); }

// Widening byte by byte is enough, since to_string yields only ASCII digits and a minus sign.
std::u16string Number(long v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

// The first of the given picture letters that appears outside quotes.
char FirstOf(const char16_t* picture, const char* letters) {
    // Each apostrophe flips the state, so literal text such as '년' in the Korean long date can't
    // be taken for a picture letter. The test against 0x80 comes before the narrowing cast, which
    // would otherwise turn U+0164 into 'd' (0x64).
    bool quoted = false;
    for (const char16_t* p = picture; *p; ++p) {
        if (*p == u'\'')
            quoted = !quoted;
        else if (!quoted && *p < 0x80 && std::strchr(letters, static_cast<char>(*p)))
            return static_cast<char>(*p);
    }
    // 0 tells the caller that none of the letters occurs outside quotes.
    return 0;
}

// A plain substring search: quoted text counts, and a longer run contains the shorter one, so
// "MMMM" also contains "MM". The leading-zero answers therefore rely on short dates that carry no
// day or month names, which holds for the table's rows.
bool Contains(const char16_t* picture, std::u16string_view what) {
    return std::u16string_view(picture).find(what) != std::u16string_view::npos;
}

// Gives 0 for month first, 1 for day first and 2 for year first, the last also when no date letter
// is found. "M/d/yyyy" gives 0, "dd/MM/yyyy" 1 and "yyyy-MM-dd" 2.
int DateOrder(const char16_t* picture) {
    switch (FirstOf(picture, "dMy")) {
        case 'M': return 0;
        case 'd': return 1;
        default: return 2;
    }
}

// Expects the type with its flag bits already removed, since the cases compare whole values. No
// value means an unknown type, which differs from an empty string: the positive sign is a valid
// empty answer.
std::optional<std::u16string> Value(const LocaleData& d, LCTYPE type) {
    // The type numbers run from Monday but the array from Sunday, hence the shift by one: name 1
    // gives index 1, Monday, and name 7 gives (6 + 1) % 7 = 0, Sunday.
    if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7)
        return d.days[(type - LOCALE_SDAYNAME1 + 1) % 7];  // name 1 is Monday
    if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7)
        return d.abbrevDays[(type - LOCALE_SABBREVDAYNAME1 + 1) % 7];
    // Months need no shift, as both the types and the array begin with January.
    if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12)
        return d.months[type - LOCALE_SMONTHNAME1];
    if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12)
        return d.abbrevMonths[type - LOCALE_SABBREVMONTHNAME1];
    char hex[8];
    switch (type) {
        case LOCALE_ILANGUAGE:
        case LOCALE_IDEFAULTLANGUAGE:
            // A language identifier has 16 bits, so the padded text is exactly four digits, as the
            // fixed hex + 4 below assumes; 1033 gives "0409".
            std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(LANGIDFROMLCID(d.lcid)));
            return std::u16string(hex, hex + 4);
        case LOCALE_SLANGUAGE: return d.displayLanguage;
        case LOCALE_SENGLANGUAGE: return d.englishLanguage;
        case LOCALE_SABBREVLANGNAME: return d.abbrevLanguage;
        case LOCALE_SNATIVELANGNAME: return d.nativeLanguage;
        case LOCALE_ICOUNTRY:
        case LOCALE_IDEFAULTCOUNTRY: return Number(d.countryCode);
        case LOCALE_SCOUNTRY:
        case LOCALE_SENGCOUNTRY: return d.englishCountry;
        case LOCALE_SABBREVCTRYNAME: return d.abbrevCountry;
        case LOCALE_SNATIVECTRYNAME: return d.nativeCountry;
        case LOCALE_IDEFAULTCODEPAGE: return Number(d.oemCodePage);
        case LOCALE_IDEFAULTANSICODEPAGE: return Number(d.ansiCodePage);
        case LOCALE_SLIST: return d.list;
        case LOCALE_IMEASURE: return Number(d.measure);
        case LOCALE_SDECIMAL: return d.decimal;
        case LOCALE_STHOUSAND: return d.thousand;
        case LOCALE_SGROUPING: return d.grouping;
        // Constant answers like this one are the same for all locales, because LocaleData has no
        // field for them.
        case LOCALE_IDIGITS: return u"2";
        case LOCALE_ILZERO: return u"1";
        case LOCALE_INEGNUMBER: return u"1";
        case LOCALE_SNATIVEDIGITS: return u"0123456789";
        case LOCALE_SCURRENCY: return d.currency;
        case LOCALE_SPOSITIVESIGN: return u"";
        case LOCALE_SNEGATIVESIGN: return u"-";
        case LOCALE_SDATE: return d.dateSeparator;
        case LOCALE_STIME: return d.timeSeparator;
        case LOCALE_SSHORTDATE: return d.shortDate;
        case LOCALE_SLONGDATE: return d.longDate;
        case LOCALE_STIMEFORMAT: return d.timeFormat;
        case LOCALE_IDATE: return Number(DateOrder(d.shortDate));
        case LOCALE_ILDATE: return Number(DateOrder(d.longDate));
        // The hour letter decides: h is the 12-hour clock and gives "0", H the 24-hour clock and
        // gives "1". Markers are skipped since t isn't among the letters searched.
        case LOCALE_ITIME: return FirstOf(d.timeFormat, "hH") == 'H' ? u"1" : u"0";
        // With t added to the search, whichever comes first tells the marker's place: "tt h:mm:ss"
        // gives "1", "h:mm:ss tt" gives "0". A picture without a marker gives "0" too.
        case LOCALE_ITIMEMARKPOSN: return FirstOf(d.timeFormat, "hHt") == 't' ? u"1" : u"0";
        case LOCALE_ICENTURY: return Contains(d.shortDate, u"yyyy") ? u"1" : u"0";
        case LOCALE_ITLZERO:
            return Contains(d.timeFormat, u"hh") || Contains(d.timeFormat, u"HH") ? u"1" : u"0";
        case LOCALE_IDAYLZERO: return Contains(d.shortDate, u"dd") ? u"1" : u"0";
        case LOCALE_IMONLZERO: return Contains(d.shortDate, u"MM") ? u"1" : u"0";
        case LOCALE_S1159: return d.am;
        case LOCALE_S2359: return d.pm;
        case LOCALE_ICALENDARTYPE: return u"1";
        case LOCALE_IOPTIONALCALENDAR: return u"0";
        case LOCALE_IFIRSTDAYOFWEEK: return Number(d.firstDayOfWeek);
        case LOCALE_IFIRSTWEEKOFYEAR: return u"0";
        default: return std::nullopt;
    }
}

// The 0 serves both as the failed length of GetLocaleInfo and as FALSE for the BOOL functions.
int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

}  // namespace

const LocaleData* FindLocale(LCID locale) {
    LCID l = ResolveLocale(locale);
    return l ? Exact(l) : nullptr;
}

// Returns the lcid of a table row, or 0 when nothing fits. The defaults are handled first because
// their identifiers have no row of their own and would fail the search.
LCID ResolveLocale(LCID locale) {
    LANGID lang = LANGIDFROMLCID(locale);
    if (locale == LOCALE_NEUTRAL || lang == LANG_USER_DEFAULT)
        return UserLocale();
    if (lang == LANG_SYSTEM_DEFAULT)
        return MachineLocale();
    if (const LocaleData* d = Exact(locale))
        return d->lcid;
    // Only a language given without a country may fall back to a relative. Plain Chinese (4)
    // becomes 2052, but Australian English (0x0C09) names a country that isn't in the table and
    // gives 0.
    if (SUBLANGID(lang) == SUBLANG_NEUTRAL)
        for (const LocaleData& d : kLocales)
            if (PRIMARYLANGID(d.lcid) == PRIMARYLANGID(lang))
                return d.lcid;
    return 0;
}

UINT CodePageForLocale(LCID locale, DWORD flags) {
    UINT acp = AnsiCodePage();
    // The flag overrides the locale, so even an unknown locale gets the ANSI page here.
    if (flags & LOCALE_USE_CP_ACP)
        return acp;
    LCID l = ResolveLocale(locale);
    // The machine's own locales convert through the emulated ANSI page, whatever their data says.
    if (!l || l == UserLocale() || l == MachineLocale() || l == ThreadLocale())
        return acp;
    const LocaleData* d = Exact(l);
    // A page without a conversion table can't be used, so the ANSI page stands in for it.
    return d && FindTable(d->ansiCodePage) ? d->ansiCodePage : acp;
}

}  // namespace plat::text

namespace plat {

void SetUserLocale(LCID locale) {
    const text::LocaleData* d = text::FindLocale(locale);
    // The default identifiers would resolve to a known row, so they have to be refused by name;
    // otherwise the current default would be recorded as an explicit choice.
    if (!d || locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0) {
        Trace("SetUserLocale: %u is not a known locale", static_cast<unsigned>(locale));
        return;
    }
    text::MachineLocale();  // hooks the root change before the choice is made
    // The flag goes up before the value is stored: in the opposite order, a root change between
    // the two stores would see no choice and wipe the new locale.
    text::g_userChosen = true;
    text::g_user = d->lcid;
}

// Clearing g_system as well makes the next call read the machine setting again. Threads that
// called SetThreadLocale keep their own locale.
void ResetUserLocale() {
    text::g_userChosen = false;
    text::g_user = 0;
    text::g_system = 0;
}

}  // namespace plat

using namespace plat::text;

LCID WINAPI GetUserDefaultLCID(void) { return UserLocale(); }
LANGID WINAPI GetUserDefaultLangID(void) { return LANGIDFROMLCID(UserLocale()); }
LCID WINAPI GetSystemDefaultLCID(void) { return MachineLocale(); }
LANGID WINAPI GetSystemDefaultLangID(void) { return LANGIDFROMLCID(MachineLocale()); }
LCID WINAPI GetThreadLocale(void) { return ThreadLocale(); }

BOOL WINAPI SetThreadLocale(LCID Locale) {
    LCID l = ResolveLocale(Locale);
    if (!l)
        return Fail(ERROR_INVALID_PARAMETER);
    // The resolved locale is stored, so passing a default identifier fixes the thread to what that
    // default is now; later changes of the user locale no longer reach it. A failed call leaves
    // the earlier choice in place.
    t_thread = l;
    return TRUE;
}

BOOL WINAPI IsValidLocale(LCID Locale, DWORD dwFlags) {
    // Exactly one of the two flags is accepted; both combined are refused, as is 0.
    if (dwFlags != LCID_INSTALLED && dwFlags != LCID_SUPPORTED)
        return FALSE;
    // Exact is used instead of ResolveLocale, so default identifiers and languages without a
    // country are not valid here, although GetLocaleInfo accepts them.
    return Exact(Locale) ? TRUE : FALSE;
}

LCID WINAPI ConvertDefaultLocale(LCID Locale) {
    LCID l = ResolveLocale(Locale);
    // An identifier that can't be resolved comes back unchanged, and no error is set.
    return l ? l : Locale;
}

int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR data, int cchData) {
    // A null buffer is allowed only with a size of 0, which asks for the length.
    if (cchData < 0 || (cchData > 0 && !data))
        return Fail(ERROR_INVALID_PARAMETER);
    const LocaleData* d = FindLocale(Locale);
    if (!d)
        return Fail(ERROR_INVALID_PARAMETER);
    // The flag bits have to go before the lookup, or no case in Value would match. The values come
    // straight from the table, so LOCALE_NOUSEROVERRIDE changes nothing.
    auto value = Value(*d, LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP));
    if (!value)
        return Fail(ERROR_INVALID_FLAGS);
    // The terminator counts, both in the length query and in the result: "3;0" needs 4.
    int need = static_cast<int>(value->size()) + 1;
    if (cchData == 0)
        return need;
    // Nothing is written to a buffer that is too small; the text is never cut.
    if (need > cchData)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(data, value->c_str(), need * sizeof(WCHAR));
    return need;
}

int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR data, int cchData) {
    if (cchData < 0 || (cchData > 0 && !data))
        return Fail(ERROR_INVALID_PARAMETER);
    const LocaleData* d = FindLocale(Locale);
    if (!d)
        return Fail(ERROR_INVALID_PARAMETER);
    auto value = Value(*d, LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP));
    if (!value)
        return Fail(ERROR_INVALID_FLAGS);
    // The unmasked LCType is passed on, since LOCALE_USE_CP_ACP takes effect here, in the choice
    // of the code page.
    std::string narrow = plat::WideToAnsi(*value, CodePageForLocale(Locale, LCType));
    // Lengths are in bytes, not characters: the native name 日本 needs 5 in code page 932, where the
    // wide function returns 3.
    int need = static_cast<int>(narrow.size()) + 1;
    if (cchData == 0)
        return need;
    if (need > cchData)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(data, narrow.c_str(), need);
    return need;
}
