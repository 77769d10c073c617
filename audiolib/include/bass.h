#pragma once
// The audio library's public interface: the eight functions the program calls, plus the error
// query, with C linkage. The library (audiolib/) implements them; the program binds them by name
// at run time (audio/bass_binding.*), so nothing links against them directly.

#include <cstdint>

extern "C" {

typedef uint32_t DWORD;
typedef uint64_t QWORD;
typedef int BOOL;
typedef DWORD HSTREAM;

// Device-information record: name, driver, flags. Only the name is read by the program.
struct BASS_DEVICEINFO {
    const char* name;
    const char* driver;
    DWORD flags;
};

enum : DWORD {
    BASS_DEVICE_ENABLED = 1,
    BASS_DEVICE_DEFAULT = 2,
    BASS_DEVICE_INIT = 4,
};

// BASS_ATTRIB_VOL: 0 to 1, ramped while playing. BASS_ATTRIB_GAIN: the sound's own gain on top
// of the volume, 0 to 16 (above 1 amplifies), set before the play.
enum : DWORD { BASS_ATTRIB_VOL = 2, BASS_ATTRIB_GAIN = 0x1000 };

// Error codes reported by BASS_ErrorGetCode.
enum : int {
    BASS_OK = 0,
    BASS_ERROR_MEM = 1,
    BASS_ERROR_FILEOPEN = 2,
    BASS_ERROR_DRIVER = 3,
    BASS_ERROR_HANDLE = 5,
    BASS_ERROR_FORMAT = 6,
    BASS_ERROR_INIT = 8,
    BASS_ERROR_ALREADY = 14,
    BASS_ERROR_ILLPARAM = 20,
    BASS_ERROR_DEVICE = 23,
    BASS_ERROR_NOPLAY = 24,
    BASS_ERROR_ILLTYPE = 19,
    BASS_ERROR_FILEFORM = 41,
    BASS_ERROR_UNKNOWN = -1,
};

BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid);
BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info);
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
BOOL BASS_ChannelStop(DWORD handle);
BOOL BASS_StreamFree(HSTREAM handle);
BOOL BASS_Free(void);
int BASS_ErrorGetCode(void);

}  // extern "C"
