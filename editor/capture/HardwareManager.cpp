#include "capture/HardwareManager.h"

#include "KestorPlus.h"
#include "output/Deck.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

BOOL GetMixerSetupDone() {
    Settings* settings = GetSettings();
    return settings && settings->GetSetupMixer();
}

HardwareManager::~HardwareManager() {
    delete m_pSourceDeck;
    if (m_pKestor) {
        m_pKestor->Close();
        delete m_pKestor;
    }
}

void HardwareManager::CreateKestor() {
    Settings* settings = GetSettings();
    const int standard = settings ? settings->GetVideoStandard() : 0;
    const int format = settings ? settings->GetVideoFormat() : 0;
    m_pKestor = new KestorPlus(standard ? KR_PAL : KR_NTSC, format ? KR_INPUT_2 : KR_INPUT_1);
}

Kestor* HardwareManager::EnsureKestor() {
    if (!m_pKestor)
        CreateKestor();
    return m_pKestor;
}

Kestor* HardwareManager::GetKestor(int) {
    m_nKestorOpens++;
    return EnsureKestor();
}

Kestor* HardwareManager::GetKestorForPanel(int) {
    Kestor* box = EnsureKestor();
    if (!m_bKestorOpen)
        OpenKestorPort();
    return box;
}

int HardwareManager::TouchKestor(int) {
    m_nKestorTouches++;
    EnsureKestor();
    return 0;
}

int HardwareManager::CloseKestor() {
    m_bKestorOpen = FALSE;
    return m_pKestor ? m_pKestor->Close() : 0;
}

int HardwareManager::OpenKestorPort() {
    m_bKestorOpen = FALSE;
    Kestor* box = EnsureKestor();
    Settings* settings = GetSettings();
    CString name;
    name.Format("LPT%1d", (settings ? settings->GetMixerPort() : 0) + 1);
    const int address = box->GetParallelPortAddress(name);
    if (!address)
        return 0;
    box->SetParallelPort(static_cast<unsigned short>(address), name);
    box->SetVideoFormat(settings && settings->GetVideoFormat() ? KR_INPUT_2 : KR_INPUT_1);
    const int opened = box->Open(1);
    const int mode = opened ? box->SetVideoMode(KR_VIDEO_ONLY) : 0;
    if (opened && mode) {
        m_bKestorOpen = TRUE;
        return 1;
    }
    box->Close();
    return 0;
}

Deck* HardwareManager::GetSourceDeck(int, int) { return m_pSourceDeck; }
