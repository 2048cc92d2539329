// GUIDs: their text in both directions, malformed texts, new GUIDs, and ProgIDs.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "kavlo/TempRoot.h"
#include "objbase.h"
#include "plat/Com.h"
#include "winreg.h"

namespace {

DEFINE_GUID(CLSID_Indeo, 0xA2551F60, 0x705F, 0x11CF, 0xA4, 0x24, 0x00, 0xAA, 0x00, 0x37, 0x35, 0xBE);

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST(ComGuid, TextRoundTripsInUpperCase) {
    OLECHAR text[39];
    ASSERT_EQ(StringFromGUID2(CLSID_Indeo, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{A2551F60-705F-11CF-A424-00AA003735BE}");
    EXPECT_EQ(plat::com::GuidText(CLSID_Indeo), "{A2551F60-705F-11CF-A424-00AA003735BE}");
    EXPECT_EQ(StringFromGUID2(CLSID_Indeo, text, 38), 0) << "no room for the null";

    CLSID back{};
    ASSERT_EQ(CLSIDFromString(u"{a2551f60-705f-11cf-a424-00aa003735be}", &back), S_OK);
    EXPECT_EQ(back, CLSID_Indeo);
    IID iid{};
    ASSERT_EQ(IIDFromString(text, &iid), S_OK);
    EXPECT_TRUE(IsEqualIID(iid, CLSID_Indeo));

    LPOLESTR allocated = nullptr;
    ASSERT_EQ(StringFromCLSID(CLSID_Indeo, &allocated), S_OK);
    EXPECT_EQ(std::u16string(allocated), std::u16string(text));
    CoTaskMemFree(allocated);

    // Every byte lands in its place: a GUID of distinct bytes survives the trip.
    const GUID distinct = {0x01234567, 0x89AB, 0xCDEF, {0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87}};
    ASSERT_EQ(StringFromGUID2(distinct, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{01234567-89AB-CDEF-F0E1-D2C3B4A59687}");
    ASSERT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_EQ(back, distinct);

    // No text means the null class.
    back = CLSID_Indeo;
    EXPECT_EQ(CLSIDFromString(nullptr, &back), S_OK);
    EXPECT_EQ(back, CLSID_NULL);
}

class ComGuidMalformed : public ::testing::TestWithParam<const char*> {
protected:
    kavlo::test::TempRoot root_;  // a text without braces is looked up as a ProgID
};

TEST_P(ComGuidMalformed, IsRejected) {
    std::u16string text = Wide(GetParam());
    CLSID clsid = CLSID_Indeo;
    EXPECT_EQ(CLSIDFromString(text.c_str(), &clsid), CO_E_CLASSSTRING);
    IID iid = CLSID_Indeo;
    EXPECT_EQ(IIDFromString(text.c_str(), &iid), E_INVALIDARG);
    GUID parsed;
    EXPECT_FALSE(plat::com::ParseGuid(std::string_view(GetParam()), &parsed));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ComGuidMalformed,
    ::testing::Values("", "{}", "A2551F60-705F-11CF-A424-00AA003735BE",
                      "{A2551F60-705F-11CF-A424-00AA003735BE", "A2551F60-705F-11CF-A424-00AA003735BE}",
                      "{A2551F60-705F-11CF-A424-00AA003735BE} ", " {A2551F60-705F-11CF-A424-00AA003735BE}",
                      "{A2551F60-705F-11CF-A424-00AA003735B}", "{A2551F60-705F-11CF-A424-00AA003735BEE}",
                      "{A2551F60705F-11CF-A424-00AA003735BE0}", "{A2551F6-0705F-11CF-A424-00AA003735BE}",
                      "{A2551F60-705F-11CF-A42400AA-003735BE}", "{G2551F60-705F-11CF-A424-00AA003735BE}",
                      "{A2551F60-705F-11CF-A424-00AA003735B }", "{+2551F60-705F-11CF-A424-00AA003735BE}",
                      "(A2551F60-705F-11CF-A424-00AA003735BE)"));

TEST(ComGuid, NewGuidsAreRandomVersionFourAndDistinct) {
    std::set<GUID, plat::com::GuidLess> seen;
    for (int i = 0; i < 5000; ++i) {
        GUID g;
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        EXPECT_EQ(g.Data3 >> 12, 4) << "version 4";
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80) << "the standard variant";
        EXPECT_TRUE(seen.insert(g).second) << "a repeated GUID";
    }
    EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
}

TEST(ComGuid, ProgIdsComeFromTheClassesRoot) {
    kavlo::test::TempRoot root;
    const char* clsidText = "{D4184DC1-B734-11D1-BA20-0020AFEDAB52}";
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Test.Movie\\CLSID", REG_SZ, clsidText, 0),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + clsidText + "\\ProgID").c_str(),
                           REG_SZ, "Test.Movie", 0),
              ERROR_SUCCESS);
    GUID expected;
    ASSERT_TRUE(plat::com::ParseGuid(std::string_view(clsidText), &expected));

    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Test.Movie", &clsid), S_OK);
    EXPECT_EQ(clsid, expected);
    clsid = CLSID_NULL;
    EXPECT_EQ(CLSIDFromString(u"Test.Movie", &clsid), S_OK);
    EXPECT_EQ(clsid, expected);
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(expected, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), u"Test.Movie");
    CoTaskMemFree(progId);

    EXPECT_EQ(CLSIDFromProgID(u"Test.Missing", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(ProgIDFromCLSID(CLSID_Indeo, &progId), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(progId, nullptr);
}

}  // namespace
