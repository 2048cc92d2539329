// The locales the platform knows, with what GetLocaleInfo and the date and time formats need.
#pragma once
#include "windef.h"

namespace plat::text {

struct LocaleData {
    LCID lcid;
    UINT ansiCodePage;
    UINT oemCodePage;
    int countryCode;
    const char16_t* displayLanguage;  // with the country, as the language lists show it
    const char16_t* englishLanguage;
    const char16_t* abbrevLanguage;
    const char16_t* nativeLanguage;
    const char16_t* englishCountry;
    const char16_t* abbrevCountry;
    const char16_t* nativeCountry;
    const char16_t* list;
    const char16_t* decimal;
    const char16_t* thousand;
    const char16_t* grouping;
    const char16_t* currency;
    int measure;  // 0 metric, 1 US
    const char16_t* dateSeparator;
    const char16_t* timeSeparator;
    const char16_t* shortDate;
    const char16_t* longDate;
    const char16_t* timeFormat;
    const char16_t* am;
    const char16_t* pm;
    const char16_t* era;
    int firstDayOfWeek;       // 0 Monday .. 6 Sunday
    const char16_t* days[7];  // Sunday first, as wDayOfWeek counts
    const char16_t* abbrevDays[7];
    const char16_t* months[12];
    const char16_t* abbrevMonths[12];
};

// nullptr when the locale is not known; the default locales are resolved first.
const LocaleData* FindLocale(LCID locale);

}  // namespace plat::text
