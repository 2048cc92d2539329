// The imaging tests' set-up: a machine root, the registered K classes and command bodies, and the
// title designer's language library for the texts of errors.
#include <afxapp.h>
#include <gtest/gtest.h>
#include <kavlo/TempRoot.h>
#include <windows.h>

#include "app/PREFERENCE.h"
#include "app/TARSO_APP.h"
#include "lang/KFRAME.h"

namespace {

int AnswerBox(LPCTSTR, UINT, UINT) { return IDOK; }

class ImagingEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        root_ = new kavlo::test::TempRoot;
        TarsoRegisterKClasses();
        kframe_current();
        AfxSetMessageBoxHandler(AnswerBox);
        if (HMODULE texts = LoadLibraryA("V400ResUs.dll"))
            AfxSetResourceHandle(texts);
        // As at start-up, the preferences are applied before anything reads them.
        GetPreference();
    }
    void TearDown() override {
        delete root_;
        root_ = nullptr;
    }

private:
    kavlo::test::TempRoot* root_ = nullptr;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ImagingEnvironment);

}  // namespace
