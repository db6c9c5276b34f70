// The named 4096-byte shared memory section every process that loads the library maps while it is
// loaded. The creator zeroes it (a new POSIX shared memory object is zero-filled); later processes
// leave its contents alone.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LinkTable.h"

namespace {

constexpr const char* kSectionName = "/dllmemfilemap";
constexpr size_t kSectionSize = 4096;
// Only the user's own processes share the section.
constexpr mode_t kSectionMode = 0600;

void* sectionView = nullptr;

int openOrCreateSection() {
    const int created = shm_open(kSectionName, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kSectionMode);
    if (created >= 0) {
        if (ftruncate(created, kSectionSize) != 0) {
            close(created);
            return -1;
        }
        return created;
    }
    return shm_open(kSectionName, O_RDWR | O_CLOEXEC, kSectionMode);
}

// A library constructor cannot refuse the load, so a section that cannot be had is left out: no
// function of the library uses it.
__attribute__((constructor)) void attachSharedSection() {
    const int section = openOrCreateSection();
    if (section >= 0) {
        void* view = mmap(nullptr, kSectionSize, PROT_READ | PROT_WRITE, MAP_SHARED, section, 0);
        sectionView = view == MAP_FAILED ? nullptr : view;
        close(section);
    }
    clearDeviceLists();
    response[0] = '\0';
    errtxt[0] = '\0';
}

__attribute__((destructor)) void detachSharedSection() {
    if (sectionView != nullptr) {
        munmap(sectionView, kSectionSize);
        sectionView = nullptr;
    }
}

} // namespace
