// Shared set-up of the settings, shared-key, resource-library and message-box tests: a fresh machine
// root with an application object, and raw registry access to check what was written.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <afxwin.h>

#include "kavlo/TempRoot.h"
#include "model/Timecode.h"
#include "plat/Dialogs.h"
#include "shell/ResourceLibraries.h"
#include "shell/Settings.h"
#include "shell/XDC.h"
#include "shell/ZandorApp.h"

namespace settings_kit {

// Answers the next box with a button; the texts shown in it go into *shown.
inline void AnswerKeepingTexts(int button, std::vector<std::string>* shown) {
    plat::dialogs::ScriptedAnswer answer;
    answer.kind = plat::dialogs::DialogKind::Dialog;
    answer.button = button;
    answer.action = [shown](HWND box) {
        shown->clear();
        EnumChildWindows(
            box,
            [](HWND child, LPARAM texts) -> BOOL {
                char text[1024] = {};
                GetWindowTextA(child, text, sizeof text);
                // The skinned text control keeps its text to itself.
                if (XStatic* label = dynamic_cast<XStatic*>(CWnd::FromHandlePermanent(child)))
                    lstrcpynA(text, label->m_text, sizeof text);
                reinterpret_cast<std::vector<std::string>*>(texts)->push_back(text);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(shown));
    };
    plat::dialogs::PushAnswer(answer);
}

inline std::string KeyPath(const std::string& section) {
    return "Software\\Velmora Systems\\Kavlo 400\\" + section;
}

inline std::optional<DWORD> Dword(HKEY root, const std::string& section, const char* name) {
    HKEY key = NULL;
    if (RegOpenKeyExA(root, KeyPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof value;
    LONG rc = RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != 4)
        return std::nullopt;
    return value;
}

inline std::optional<std::string> Text(HKEY root, const std::string& section, const char* name) {
    HKEY key = NULL;
    if (RegOpenKeyExA(root, KeyPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExA(key, name, NULL, &type, NULL, &size);
    std::string text(size, '\0');
    if (rc == ERROR_SUCCESS && type == REG_SZ)
        rc = RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<BYTE*>(text.data()), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    text.resize(strnlen(text.c_str(), text.size()));
    return text;
}

inline bool KeyExists(HKEY root, const std::string& section) {
    HKEY key = NULL;
    if (RegOpenKeyExA(root, KeyPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

inline void PutDword(HKEY root, const std::string& section, const char* name, DWORD value) {
    HKEY key = NULL;
    ASSERT_EQ(RegCreateKeyExA(root, KeyPath(section).c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
}

inline void PutText(HKEY root, const std::string& section, const char* name, const std::string& text) {
    HKEY key = NULL;
    ASSERT_EQ(RegCreateKeyExA(root, KeyPath(section).c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

inline void DeleteValue(HKEY root, const std::string& section, const char* name) {
    HKEY key = NULL;
    if (RegOpenKeyExA(root, KeyPath(section).c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, name);
        RegCloseKey(key);
    }
}

// A fresh root with the installed state, an application object and, on demand, the settings and
// the resource libraries it owns. The class-wide timecode rate is put back afterwards.
class ShellTest : public ::testing::Test {
protected:
    ShellTest() : ShellTest(plat::LayoutOptions{}) {}
    explicit ShellTest(const plat::LayoutOptions& layout)
        : root(layout),
          m_fps(Timecode::GetFramesPerSecond()),
          m_framesPerSample(Timecode::GetFramesPerSample()),
          m_videoRate(Timecode::GetVideoRate()) {}

    ~ShellTest() override {
        app.m_pResourceLibraries = NULL;
        libraries.reset();
        app.m_pSettings = NULL;
        settings.reset();
        Timecode::SetFramesPerSecond(m_fps);
        Timecode::SetFramesPerSample(m_framesPerSample);
        Timecode::SetVideoRate(m_videoRate);
    }

    Settings& StartSettings() {
        app.m_pSettings = NULL;
        settings = std::make_unique<Settings>();
        app.m_pSettings = settings.get();
        return *settings;
    }

    ResourceLibraries& StartLibraries() {
        app.m_pResourceLibraries = NULL;
        libraries.reset();
        libraries = std::make_unique<ResourceLibraries>();
        app.m_pResourceLibraries = libraries.get();
        return *libraries;
    }

    // Linux path of a file under C:\ of the root.
    std::string OnC(const std::string& relative) const { return root.Linux("drive_c/" + relative); }

    kavlo::test::TempRoot root;
    ZandorApp app;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ResourceLibraries> libraries;

private:
    int m_fps;
    int m_framesPerSample;
    double m_videoRate;
};

// Settings and resource libraries started, with message boxes answered by script.
class ScriptedBoxTest : public ShellTest {
protected:
    ScriptedBoxTest() {
        plat::dialogs::ResetDialogTesting();
        StartSettings();
        StartLibraries();
    }
    ~ScriptedBoxTest() override { plat::dialogs::ResetDialogTesting(); }

    // Answers the next box with a button and keeps the texts shown in it.
    void Answer(int button) { AnswerKeepingTexts(button, &shown); }

    bool Shown(const std::string& text) const {
        for (const std::string& s : shown)
            if (s == text)
                return true;
        return false;
    }

    std::vector<std::string> shown;
};

}  // namespace settings_kit
