// A module with every audio function but BASS_Init.
#include "bass.h"

// C linkage and default visibility export each function under its plain name.
#define API extern "C" __attribute__((visibility("default")))

// It reports no device info and returns stream handle 1. Each other call reports success.
API BOOL BASS_GetDeviceInfo(DWORD, BASS_DEVICEINFO*) { return 0; }
API HSTREAM BASS_StreamCreateFile(BOOL, const void*, QWORD, QWORD, DWORD) { return 1; }
API BOOL BASS_ChannelPlay(DWORD, BOOL) { return 1; }
API BOOL BASS_ChannelSetAttribute(DWORD, DWORD, float) { return 1; }
API BOOL BASS_ChannelStop(DWORD) { return 1; }
API BOOL BASS_StreamFree(HSTREAM) { return 1; }
API BOOL BASS_Free(void) { return 1; }
