// Placeholder until the library lands.
#include "audio/bass_api.h"
#define API extern "C" __attribute__((visibility("default")))
API BOOL BASS_Init(int, DWORD, DWORD, void*, const void*) { return 0; }
API BOOL BASS_GetDeviceInfo(DWORD, BASS_DEVICEINFO*) { return 0; }
API HSTREAM BASS_StreamCreateFile(BOOL, const void*, QWORD, QWORD, DWORD) { return 0; }
API BOOL BASS_ChannelPlay(DWORD, BOOL) { return 0; }
API BOOL BASS_ChannelSetAttribute(DWORD, DWORD, float) { return 0; }
API BOOL BASS_ChannelStop(DWORD) { return 0; }
API BOOL BASS_StreamFree(HSTREAM) { return 0; }
API BOOL BASS_Free(void) { return 0; }
API int BASS_ErrorGetCode(void) { return 0; }
