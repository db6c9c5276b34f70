// The named 4096-byte shared section every process that loads the library maps while it is loaded, as a
// named file mapping backed by the paging file (zero-filled when created). WSAStartup is not called here:
// the loader lock is held in DllMain, and the network code starts Winsock itself when it first needs it.
#include <windows.h>

#include "LinkTable.h"

namespace {

constexpr const char* kSectionName = "dllmemfilemap";
constexpr DWORD kSectionSize = 4096;

HANDLE section = nullptr;
void* sectionView = nullptr;

void attachSharedSection() {
    section =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSectionSize, kSectionName);
    if (section != nullptr) {
        sectionView = MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, kSectionSize);
    }
    clearDeviceLists();
    response[0] = '\0';
    errtxt[0] = '\0';
}

void detachSharedSection() {
    if (sectionView != nullptr) {
        UnmapViewOfFile(sectionView);
        sectionView = nullptr;
    }
    if (section != nullptr) {
        CloseHandle(section);
        section = nullptr;
    }
}

} // namespace

// A section that cannot be had is left out (no function of the library uses it); the load never fails.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        attachSharedSection();
    } else if (reason == DLL_PROCESS_DETACH) {
        detachSharedSection();
    }
    return TRUE;
}
