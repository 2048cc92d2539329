// Set-up of the titler tests: the command kit's application and movie with a titler, an asset
// manager for working files, and the stand-in designer (chosen in the settings) answered as a user
// would answer it, from the thread its dialog runs on.
#pragma once
#include <deque>
#include <functional>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "../../model/tests/command_kit.h"
#include "TitleVexa.h"
#include "content/Titler.h"
#include "model/AssetManager.h"
#include "plat/Dialogs.h"
#include "plat/User.h"
#include "standin_setting.h"

namespace titler_kit {

// What the user does in the stand-in's dialog: the text and the colour typed in, then a button.
struct Answer {
    std::string text;
    const char* colour = "White";
    int button = IDOK;
};

class TitlerTest : public model_kit::CommandTest {
protected:
    TitlerTest() : CommandTest(true), assets(CString("C:\\Temp\\")) {
        app.m_pAssetManager = &assets;
        plat::dialogs::ResetDialogTesting();
        // The off-screen dialog waits for its worker; the stand-in's dialog is answered below.
        plat::dialogs::SetUnansweredPolicy(plat::dialogs::Unanswered::Wait);
        plat::user::SetModalIdleHook([this](plat::user::ModalKind, HWND window) { OnIdle(window); });
        UseStandInDesigner();
        view->m_pTitler = new Titler;
        titler = view->m_pTitler;
    }
    ~TitlerTest() override {
        plat::user::SetModalIdleHook(nullptr);
        plat::dialogs::ResetDialogTesting();
        view.reset();
        app.m_pAssetManager = NULL;
    }

    // An answer given while the stand-in's dialog already waits for input wakes it: its loop
    // looks for an answer only when it runs dry, and it may have done so before this came.
    void Expect(const Answer& answer) {
        HWND waiting = NULL;
        {
            std::lock_guard<std::mutex> guard(lock);
            answers.push_back(answer);
            waiting = idleDesigner;
        }
        if (waiting)
            ::PostMessageA(waiting, WM_NULL, 0, 0);
    }
    size_t Pending() {
        std::lock_guard<std::mutex> guard(lock);
        return answers.size();
    }

    // Called whenever a modal loop runs dry: the stand-in's dialog (it has the Save As button)
    // gets the next answer; the titler's own off-screen dialog gets what onTitlerDialog does.
    void OnIdle(HWND window) {
        if (::GetDlgItem(window, 103)) {
            Answer answer;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (answers.empty()) {
                    idleDesigner = window;
                    return;
                }
                idleDesigner = NULL;
                answer = answers.front();
                answers.pop_front();
            }
            ::SetDlgItemTextA(window, 100, answer.text.c_str());
            LRESULT at = ::SendDlgItemMessageA(window, 101, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>(answer.colour));
            ::SendDlgItemMessageA(window, 101, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
            ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(answer.button, BN_CLICKED), 0);
        } else if (onTitlerDialog) {
            auto once = std::move(onTitlerDialog);
            onTitlerDialog = nullptr;
            once(window);
        }
    }

    // The working files of the asset manager's folder.
    std::vector<std::string> WorkingFiles() {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE find = ::FindFirstFileA("C:\\Temp\\*.*", &found);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (::FindNextFileA(find, &found));
        ::FindClose(find);
        return names;
    }

    static std::vector<BYTE> FileBytes(const CString& path) {
        std::vector<BYTE> bytes;
        CFile file;
        if (!file.Open(path, CFile::modeRead))
            return bytes;
        bytes.resize(static_cast<size_t>(file.GetLength()));
        if (!bytes.empty())
            file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        return bytes;
    }

    static void WriteBytes(const CString& path, const std::vector<BYTE>& bytes) {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        if (!bytes.empty())
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }

    AssetManager assets;
    Titler* titler = NULL;
    std::mutex lock;
    std::deque<Answer> answers;
    HWND idleDesigner = NULL;  // the stand-in's dialog, when it ran dry with no answer to take
    std::function<void(HWND)> onTitlerDialog;
};

// The stand-in's title record of the text in white.
inline std::string StandInTitle(const std::string& text) {
    return "Stand-in title 1\nColour=FFFFFF\nText=" + text + "\n";
}

// The bytes of a title file from its parts: the picture (when given) is written in the picture
// archive form.
inline std::vector<BYTE> TitleFileBytes(const std::string& text, const std::string& data, Dib* picture,
                                        DWORD tag = Titler::kTag, DWORD schema = Titler::kSchema) {
    return model_kit::Store([&](CArchive& ar) {
        ar << tag << schema << DWORD(0) << DWORD(picture ? 1 : 0) << CString(text.c_str());
        ar.WriteCount(data.size());
        ar.Write(data.data(), static_cast<UINT>(data.size()));
        if (picture)
            picture->Serialize(ar);
    });
}

}  // namespace titler_kit
