/*
 * Lists the program's own filters in one table, each with its display name, class id and creation
 * function, and finds an entry by class id. To make a filter known here, add a row and raise the
 * count with it.
 */
#include "media/FilterCatalogue.h"

#include "audio/CdFilter.h"
#include "media/AudioMixerFilter.h"
#include "media/DibSource.h"
#include "media/FifoFilter.h"
#include "media/Multiplexor.h"
#include "media/ScalerFilter.h"
#include "media/SceneDetectFilter.h"
#include "media/SequencerFilter.h"
#include "media/VideoMixer.h"

// The class ids are held as addresses, so the table needs no GUID values of its own.
const FilterTemplate g_Templates[] = {
    {u"Zandor Dib Source", &CLSID_DibSource, &DibSource::CreateInstance, nullptr, nullptr},
    {u"Zandor Sequencer", &CLSID_Sequencer, &SequencerFilter::CreateInstance, nullptr, nullptr},
    {u"Zandor Scaler", &CLSID_Scaler, &ScalerFilter::CreateInstance, nullptr, nullptr},
    {u"Zandor Multiplexor", &CLSID_Multiplexor, &MultiplexorFilter::CreateInstance, nullptr, nullptr},
    {u"Zandor Video Mixer", &CLSID_VideoMixer, &VideoMixerFilter::CreateInstance, nullptr, nullptr},
    {u"Zandor Audio Mixer", &CLSID_AudioMixer, &AudioMixerFilter::CreateInstance, nullptr, nullptr},
    {u"Zandor Fifo", &CLSID_Fifo, &FifoFilter::CreateInstance, nullptr, nullptr},
    {u"Zandor Scene Detect", &CLSID_SceneDetect, &SceneDetectFilter::CreateInstance, nullptr, nullptr},
    {u"Zandor Cd Player", &CLSID_CdPlayer, &CdFilter::CreateInstance, nullptr, nullptr},
};
// Bounds the search below, so it must equal the number of rows in the table.
const int g_cTemplates = 9;

// Compares the GUIDs by value, so the caller's id may be any copy; null when no row has it.
const FilterTemplate* FindFilterTemplate(REFCLSID clsid) {
    for (int i = 0; i < g_cTemplates; i++)
        if (IsEqualGUID(*g_Templates[i].clsid, clsid))
            return &g_Templates[i];
    return nullptr;
}
