#include "capture/HardwareManager.h"

#include "shell/Settings.h"
#include "shell/ZandorApp.h"

BOOL GetMixerSetupDone() {
    Settings* settings = GetSettings();
    return settings && settings->GetSetupMixer();
}
