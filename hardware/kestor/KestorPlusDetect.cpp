/*
 * Hands the detector's single steps to the caller, who keeps their order: SetupKestor, then
 * StartSampleGrab, FinishSampleGrab and ReadSample for a frame, after which GetBuffer(0) points at
 * the new samples.
 */
#include "KestorPlusDetect.h"

#include "KestorSceneDetector.h"

KestorPlusDetect::KestorPlusDetect(Kestor& box) : KestorDetect(box) {}

unsigned char* KestorPlusDetect::GetBuffer(int i) { return m_pDetector->GetBuffer(i); }
int KestorPlusDetect::SamplesPerLine() { return m_pDetector->SamplesPerLine(); }
int KestorPlusDetect::SampleLines() { return m_pDetector->SampleLines(); }
int KestorPlusDetect::SetupKestor() { return m_pDetector->Setup(); }
int KestorPlusDetect::StartSampleGrab() { return m_pDetector->StartSampleGrab(); }
int KestorPlusDetect::FinishSampleGrab() { return m_pDetector->FinishSampleGrab(); }
void KestorPlusDetect::ReadSample() { m_pDetector->ReadSample(); }
