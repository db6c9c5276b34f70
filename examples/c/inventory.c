/*
 * inventory.c - asks a reader who it is and which tag is in its field, through libdravlink.
 *
 * Build against the installed library:
 *     cc inventory.c $(pkg-config --cflags --libs dravlink) -o inventory
 * or with CMake (find_package(Dravlink), see CMakeLists.txt beside this file):
 *     cmake -S . -B build && cmake --build build
 * Run (serial port COM1 unless another name is given; DRAVLINK_COM<n> maps COM<n> to a device):
 *     ./inventory COM3
 * Exit status: 0 tag found, 1 link or reader failure, 2 no tag in the field.
 */
#include <stdio.h>
#include <string.h>

#include "dravlink.h"

enum {
    kBaud = 230400,
    kTimeoutMs = 2000,
    kAnswerCapacity = 1024,
    kVersionCapacity = 64,
    kExitLinkFailure = 1,
    kExitNoTag = 2
};

/* Inventory answer: "A4C160y", the number of tags (2 digits), the UID least significant byte first
   (16 digits), DSFID and AFI (2 digits each). */
enum {
    kTagOkPosition = 6,
    kUidPosition = 9,
    kUidBytes = 8,
    kDsfidPosition = 25,
    kAfiPosition = 27,
    kInventoryLength = 29
};

static char kIdentify[] = "1001";
static char kInventory[] = "4C16n";

static int report_failure(const char* what, const char* port, int status) {
    fprintf(stderr, "%s %s: %d (%s)\n", what, port, status, errtxt);
    return kExitLinkFailure;
}

/* Sends one command; the answer text (not terminated) and its length come back through the arguments. */
static int exchange(char* port, char* command, char* answer, int* answerLength) {
    *answerLength = kAnswerCapacity;
    return request(port, command, (int)strlen(command), answer, answerLength);
}

static void print_tag(const char* answer) {
    printf("tag: UID ");
    for (int byte = kUidBytes - 1; byte >= 0; --byte)
        printf("%.2s", answer + kUidPosition + 2 * byte);
    printf(" AFI %.2s DSFID %.2s\n", answer + kAfiPosition, answer + kDsfidPosition);
}

static int identify_and_inventory(char* port) {
    char answer[kAnswerCapacity];
    int length = 0;
    int status = exchange(port, kIdentify, answer, &length);
    if (status != 0)
        return report_failure("identify", port, status);
    /* The answer starts with A (acknowledged); the rest names the reader. An empty answer names none
       (a negative precision would print on past its end). */
    printf("reader: %.*s\n", length > 0 ? length - 1 : 0, answer + 1);

    status = exchange(port, kInventory, answer, &length);
    if (status != 0)
        return report_failure("inventory", port, status);
    if (length < kInventoryLength || answer[kTagOkPosition] != 'y') {
        printf("no tag in the field\n");
        return kExitNoTag;
    }
    print_tag(answer);
    return 0;
}

int main(int argc, char** argv) {
    char defaultPort[] = "COM1";
    char* port = argc > 1 ? argv[1] : defaultPort;

    char version[kVersionCapacity];
    if (dravlink_version(version, sizeof version) == 0)
        printf("%s\n", version);

    int status = openPort(port);
    if (status != 0)
        return report_failure("openPort", port, status);
    if ((status = setBaud(port, kBaud)) != 0 || (status = setTimeout(port, kTimeoutMs)) != 0) {
        report_failure("settings", port, status);
        closePort(port);
        return kExitLinkFailure;
    }
    int result = identify_and_inventory(port);
    closePort(port);
    return result;
}
