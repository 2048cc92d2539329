// The record-deck wizard: sets up an infrared record deck, either with one of the driver's code sets
// for the recorder's brand (tested on the deck) or with a profile of the user's own whose remote
// commands are trained one by one; either way it finds out what takes the deck out of record pause.
// It works on the driver's current profile through an infrared record deck that no channel holds,
// and at the end opens the infrared record deck on its channel.
#pragma once
#include <afxwin.h>

#include <memory>
#include <vector>

#include "shell/DibButton.h"
#include "shell/PropertySheets.h"

class IRDeck;
class IRRecordDeck;
class EzRecordWizard;

// Base of the wizard's pages: the skinned buttons, and the profile operations on the wizard's deck.
class EzRecordWizPage : public TPropertyPage {
public:
    EzRecordWizPage(EzRecordWizard* wizard, UINT templateId) : TPropertyPage(templateId), m_pWizard(wizard) {}

    int TestCommand(int command);
    // Trains a command; when it took, the status text says so and Next is enabled.
    int TrainCommand(int command);
    int CloseProfile(int save);

    enum { idStatus = 1941 };

    EzRecordWizard* m_pWizard;

protected:
    BOOL OnInitDialog() override;
    // Finish ends the wizard.
    BOOL OnWizardFinish() override { return TRUE; }
    // The page's image buttons; the centred ones stand in the middle of their rows.
    virtual std::vector<int> ImageButtons() const { return {}; }
    virtual std::vector<int> CentredButtons() const { return {}; }
    // After a command was trained.
    virtual void OnTrained() { GetSheet()->SendMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT); }
    // Status text 1941 and the buttons for whether the page's command is trained.
    void ShowTrainedState(int command);
    void SetButtons(DWORD buttons) { GetSheet()->SendMessage(PSM_SETWIZBUTTONS, 0, buttons); }
    BOOL IsChecked(int id) { return IsDlgButtonChecked(id) == BST_CHECKED; }
    void CheckOne(int first, int last, int id) { CheckRadioButton(first, last, id); }

    std::vector<std::unique_ptr<DibButton>> m_buttons;
};

// Introduction.
class EzSetupRecordPg0 : public EzRecordWizPage {
public:
    explicit EzSetupRecordPg0(EzRecordWizard* wizard) : EzRecordWizPage(wizard, 1111) {}
};

// The brands and own profiles; a new profile of one's own.
class EzSetupRecordPg1 : public EzRecordWizPage {
public:
    enum { idList = 1894, idDelete = 1901, idNew = 1936 };
    explicit EzSetupRecordPg1(EzRecordWizard* wizard) : EzRecordWizPage(wizard, 1095) {}

    int StorePageData() override;

    int m_selection = 0;
    BOOL m_bActivated = FALSE;

protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    std::vector<int> ImageButtons() const override { return {idDelete}; }
    afx_msg void OnChar(UINT nChar, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

    CString SelectedEntry();
    void UpdateDeleteButton();
    void DeleteSelected();
};

// A brand's code sets (template 1096), or a brand with one set or an own profile (1097).
class EzSetupRecordPg2 : public EzRecordWizPage {
public:
    enum { idText = 1905, idSets = 1909, idTest = 1900, idTryNext = 1896, idNone = 1915 };
    EzSetupRecordPg2(EzRecordWizard* wizard, UINT templateId) : EzRecordWizPage(wizard, templateId) {}

    // Makes set k of the chosen name current (the name itself for 0) and tests play on it.
    int TestCodeSet(int k);
    int StorePageData() override;

    int m_codeSetIndex = 0;
    BOOL m_bSingleSet = FALSE;
    CString m_shownTestCaption;  // the test button's caption as drawn

protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    std::vector<int> ImageButtons() const override { return {idTest, idTryNext}; }

    int SetCount();
    void ShowTestNumber(int number);
    void EnableItem(int id, BOOL enable);

    CString m_testCaption;  // the test button's caption, a number's place in it
};

// Next ends the wizard.
class EzSetupRecordPg3 : public EzRecordWizPage {
public:
    explicit EzSetupRecordPg3(EzRecordWizard* wizard) : EzRecordWizPage(wizard, 1098) {}

protected:
    LRESULT OnWizardNext() override;
};

// The new profile's name.
class EzSetupRecordPg4 : public EzRecordWizPage {
public:
    enum { idName = 1940 };
    explicit EzSetupRecordPg4(EzRecordWizard* wizard) : EzRecordWizPage(wizard, 1112) {}

    int StorePageData() override;

protected:
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// With the two-deck cable only: a page of notes.
class EzSetupRecordPg4b : public EzRecordWizPage {
public:
    explicit EzSetupRecordPg4b(EzRecordWizard* wizard) : EzRecordWizPage(wizard, 1399) {}
};

// A page that trains one command and shows whether it is trained.
class EzTrainingPage : public EzRecordWizPage {
public:
    EzTrainingPage(EzRecordWizard* wizard, UINT templateId, int command)
        : EzRecordWizPage(wizard, templateId), m_command(command) {}

protected:
    BOOL OnSetActive() override;

    int m_command;
};

// Train play.
class EzSetupRecordPg5 : public EzTrainingPage {
public:
    enum { idTrain = 1898 };
    explicit EzSetupRecordPg5(EzRecordWizard* wizard) : EzTrainingPage(wizard, 1113, 2) {}

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    std::vector<int> ImageButtons() const override { return {idTrain}; }
    std::vector<int> CentredButtons() const override { return {idTrain}; }
};

// Test play.
class EzSetupRecordPg6 : public EzRecordWizPage {
public:
    enum { idTest = 1942 };
    explicit EzSetupRecordPg6(EzRecordWizard* wizard) : EzRecordWizPage(wizard, 1114) {}

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    std::vector<int> ImageButtons() const override { return {idTest}; }
    std::vector<int> CentredButtons() const override { return {idTest}; }
};

// Train pause; what ends a play pause.
class EzSetupRecordPg7 : public EzTrainingPage {
public:
    enum { idTrain = 1943, idTestPause = 1944, idTestPlay = 1945, idPause = 1927, idPlay = 1928 };
    explicit EzSetupRecordPg7(EzRecordWizard* wizard) : EzTrainingPage(wizard, 1115, 3) {}

protected:
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    std::vector<int> ImageButtons() const override { return {idTrain, idTestPause, idTestPlay}; }
    std::vector<int> CentredButtons() const override { return {idTestPause}; }
};

// Train stop (template 1116) or record (1117): a train and a test button.
class EzTrainAndTestPage : public EzTrainingPage {
public:
    EzTrainAndTestPage(EzRecordWizard* wizard, UINT templateId, int command, int trainId, int testId)
        : EzTrainingPage(wizard, templateId, command), m_trainId(trainId), m_testId(testId) {}

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    std::vector<int> ImageButtons() const override { return {m_trainId, m_testId}; }

    int m_trainId, m_testId;
};

class EzSetupRecordPg8 : public EzTrainAndTestPage {
public:
    explicit EzSetupRecordPg8(EzRecordWizard* wizard) : EzTrainAndTestPage(wizard, 1116, 1, 1946, 1947) {}
};

class EzSetupRecordPg9 : public EzTrainAndTestPage {
public:
    explicit EzSetupRecordPg9(EzRecordWizard* wizard) : EzTrainAndTestPage(wizard, 1117, 22, 1948, 1949) {}
};

// What ends a record pause.
class EzSetupRecordPg10 : public EzRecordWizPage {
public:
    enum { idTestPause = 1950, idTestRecord = 1951, idTestPlay = 1945, idPause = 1927, idRecord = 1928, idPlay = 1931 };
    explicit EzSetupRecordPg10(EzRecordWizard* wizard) : EzRecordWizPage(wizard, 1118) {}

    int StorePageData() override;

protected:
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnWizardNext() override;
    std::vector<int> ImageButtons() const override { return {idTestPause, idTestRecord, idTestPlay}; }
};

// Rewind, fast forward and command 24; the last page unless the two-deck cable adds one.
class EzSetupRecordPg11 : public EzRecordWizPage {
public:
    enum { idTrainRewind = 1952, idTestRewind = 1953, idTrainForward = 1956, idTestForward = 1954,
           idTrain24 = 1960, idTest24 = 1958 };
    EzSetupRecordPg11(EzRecordWizard* wizard, BOOL last) : EzRecordWizPage(wizard, 1119), m_bLast(last) {}

protected:
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTrained() override { UpdateButtons(); }
    std::vector<int> ImageButtons() const override {
        return {idTrainRewind, idTestRewind, idTrainForward, idTestForward, idTrain24, idTest24};
    }
    void UpdateButtons();

    BOOL m_bLast;
};

// With the two-deck cable only: the end.
class EzSetupRecordPg11b : public EzRecordWizPage {
public:
    explicit EzSetupRecordPg11b(EzRecordWizard* wizard) : EzRecordWizPage(wizard, 1400) {}

protected:
    BOOL OnSetActive() override;
};

class EzRecordWizard : public TWizard {
public:
    enum { helpContext = 3, idHelpCommand = 33050 };

    EzRecordWizard();
    ~EzRecordWizard() override;

    // Runs the set-up and opens the infrared record deck afterwards; the sheet's result.
    int DoModal() override;

    // How many code sets a name stands for (0: none, so a profile of one's own is made).
    int CountCodeSets(const CString& name);
    // Adds a profile, makes it current and opens it; 0 (traced) when a step fails.
    int CreateNewProfile(const CString& name);
    // A predefined name's trailing code-set number, taken off the name; 0 when it has none.
    static int ReadTrailingNumber(CString& name);
    // The first page's entries from the driver's profiles: own profiles as they are, each brand once.
    static std::vector<CString> ListedProfiles(IRDeck* deck);

    BOOL m_bCreateNew = FALSE;
    CString m_profileName;
    int m_codeSet = 0;
    int m_backPage = 0;
    int m_recordPausePage = 11;
    std::unique_ptr<IRRecordDeck> m_irDeck;

    // The pages, in the order they are added (the two-deck cable's own pages only with it).
    std::unique_ptr<EzSetupRecordPg0> m_pg0;
    std::unique_ptr<EzSetupRecordPg1> m_pg1;
    std::unique_ptr<EzSetupRecordPg2> m_pg2, m_pg2Single;
    std::unique_ptr<EzSetupRecordPg3> m_pg3;
    std::unique_ptr<EzSetupRecordPg4> m_pg4;
    std::unique_ptr<EzSetupRecordPg4b> m_pg4b;
    std::unique_ptr<EzSetupRecordPg5> m_pg5;
    std::unique_ptr<EzSetupRecordPg6> m_pg6;
    std::unique_ptr<EzSetupRecordPg7> m_pg7;
    std::unique_ptr<EzSetupRecordPg8> m_pg8;
    std::unique_ptr<EzSetupRecordPg9> m_pg9;
    std::unique_ptr<EzSetupRecordPg10> m_pg10;
    std::unique_ptr<EzSetupRecordPg11> m_pg11;
    std::unique_ptr<EzSetupRecordPg11b> m_pg11b;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void BuildPages(int cableType);
    void OnNext();
    void OnBack();
};
