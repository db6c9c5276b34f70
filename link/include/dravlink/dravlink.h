/*
 * dravlink.h - public interface of the Dravlink reader link library (libdravlink.so).
 *
 * A host names each link to a reader by its port name text and passes that text to every function:
 *   - "COM<n>"  a serial port. On Linux COM<n> is the device named by the environment variable
 *               DRAVLINK_COM<n> when it is set (e.g. DRAVLINK_COM3=/dev/ttyUSB0), otherwise the n-th
 *               serial device of the machine in this order: /dev/serial/by-id/ (sorted by name),
 *               then /dev/ttyUSB*, /dev/ttyACM*, and the /dev/ttyS* ports that have hardware
 *               (numeric order); a device reached twice counts once, and a serial device in use as
 *               the system console (/proc/consoles, /sys/class/tty/console/active) is never counted.
 *               DRAVLINK_SYSTEM_ROOT, when set, is put in front of /dev, /proc and /sys there (for tests).
 *   - "/..."    a serial device by its path, e.g. "/dev/ttyUSB0", "/dev/serial/by-id/usb-..." (a
 *               symlink is followed at every open, so a re-plugged adapter is found again under its
 *               stable name) or a pseudo-terminal; stored and addressed by the whole path (at most 99
 *               characters, longer paths give 100).
 *   - "USB..."  a link without a port: sends succeed and nothing is ever received.
 *   - any other name that does not start with a letter: a network reader at that IPv4 address.
 * Names are compared without regard to letter case. A serial name is stored with its first five
 * characters (COM100 is listed as COM10), a USB name with its first four, a network name as its first
 * word. Every function finds a link by the name it was opened with (closePort("COM100") closes it);
 * opening a name whose stored form is that of an open link fails with 102 (COM101 while COM100 is open).
 *
 * Every function returns an int status code (enum dravlink_status below) and leaves the code's text in
 * `errtxt`. A code "carries a text" (dravlink_carries_text) when the answer buffer and `response` hold the
 * text of the answer that came with it.
 *
 * Answers are bounded: one answer text holds at most DRAVLINK_MAX_ANSWER_LENGTH characters (a longer
 * frame fails with 106), and one answer takes at most the link's timeout plus the time the longest frame
 * needs on the wire at the link's rate (DRAVLINK_MAX_ANSWER_LENGTH + 4 bytes of 10 bits; serial links
 * count at their rate, other links at 9600 bit/s): 65539 bytes take 68.3 s at 9600 and 2.8 s at 230400
 * bit/s. A reader that is still sending then fails with 104.
 * A port name argument equal to the all-ones pointer value ((char*)-1), or a null pointer, counts as
 * "no name given".
 *
 * Typical use:  openPort("COM1"); setBaud("COM1", 230400); setTimeout("COM1", 6000);
 *               request("COM1", cmd, len, answer, &answerLength); ...; closePort("COM1");
 *
 * Threads: each port may be driven from a thread of its own, several ports at once; one port is used by
 * one thread at a time (closePort("ALL") closes whichever link was opened last: a host with several
 * threads closes its links by name). errTxt gives the text of the calling thread's last call. The
 * exported buffers `errtxt`, `response`, `deviceList` and `devs` are process-wide: whatever thread
 * called last wrote them, so a host that reads them directly calls the library from one thread at a
 * time and copies them before the next call replaces them.
 *
 * Decorated names: four functions are known on Windows as _getOpenedDevices@8, _showDeviceList@4,
 * _getPort@8 and _set_tcpipTimeout@8. On ELF the '@' separates a symbol version, so such a name cannot
 * be linked; on Linux they are exported as _getOpenedDevices, _showDeviceList, _getPort and
 * _set_tcpipTimeout. The Windows module definition file (dravlink.def) keeps the decorated names.
 */
#ifndef DRAVLINK_H
#define DRAVLINK_H

#if defined(_WIN32) && defined(DRAVLINK_BUILDING)
#define DRAVLINK_API __declspec(dllexport)
#elif defined(_WIN32)
#define DRAVLINK_API __declspec(dllimport)
#else
#define DRAVLINK_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status codes ---- */

typedef enum dravlink_status {
    DRAVLINK_OK = 0,
    DRAVLINK_UNKNOWN_ERROR = 1,          /* setBaud: the serial port cannot be opened again */
    DRAVLINK_INVALID_NAME = 100,         /* invalid port name */
    DRAVLINK_LINK_LOST = 101,            /* the link's device or connection went away (hang-up, unplugged,
                                            closed by the peer); closePort: nothing to close */
    DRAVLINK_CANNOT_OPEN = 102,          /* already open, the port cannot be opened, or two names collide */
    DRAVLINK_WRONG_KIND = 103,           /* not possible for this kind of link */
    DRAVLINK_TIMEOUT = 104,              /* no answer in time */
    DRAVLINK_CHECKSUM_ERROR = 105,       /* answer frame with a wrong checksum */
    DRAVLINK_OVERFLOW = 106,             /* answer or command too long */
    DRAVLINK_FUNCTION_ERROR = 107,       /* function specific error (port cannot be cleared, ...) */
    DRAVLINK_NO_DEVICE = 108,            /* no device found; not open for the settings functions */
    DRAVLINK_MISSING_CONTROL = 109,      /* answer without its control characters (raw, or cut before ETX) */
    DRAVLINK_NULL_POINTER = 110,         /* no name or a null pointer given */
    DRAVLINK_TRANSFER_FAILED = 111,      /* send or receive failed */
    DRAVLINK_IP_NOT_SET = 112,           /* device server address not set */
    DRAVLINK_DEVICE_ERROR = 113,         /* device server did not answer as expected */
    DRAVLINK_CONFIGURED = 114,           /* internal: a device configuration succeeded (reported as 0) */
    DRAVLINK_WRONG_ADDRESS_FORMAT = 115, /* internal: malformed hardware address (reported as 0) */
    DRAVLINK_MISSING_CHECKSUM = 116, /* internal: frame ended after ETX without checksum (reported as 0) */
    DRAVLINK_TIMEOUT_ALIAS = -1,     /* shares the text of 104 */
    DRAVLINK_NOT_OPEN = -2,          /* the port name is not open */
    DRAVLINK_UDP_SOCKET = -3         /* the UDP socket could not be used */
} dravlink_status;

/* Longest answer text one receive collects, framed or raw. */
#define DRAVLINK_MAX_ANSWER_LENGTH 65535

/* Whether an answer text came with the status (request, readResponse and their answer buffers hold it):
   success, a checksum error, an answer longer than the caller's buffer, and an answer without its control
   characters. The VB variants are the one exception: they report a checksum error as 104 without text. */
static inline int dravlink_carries_text(int status) {
    return status == DRAVLINK_OK || status == DRAVLINK_CHECKSUM_ERROR || status == DRAVLINK_OVERFLOW ||
           status == DRAVLINK_MISSING_CONTROL || status == DRAVLINK_MISSING_CHECKSUM;
}

/* ---- Exported data (process-wide) ---- */

/* Last answer text delivered by readResponse/readResponseVB (and so request/requestVB), and the
   first entry of the last device list of _showDeviceList. */
DRAVLINK_API extern char response[10000];
/* Text of the last status reported by an exported function. */
DRAVLINK_API extern char errtxt[100];
/* Text of the last network device search: 35-character entries. */
DRAVLINK_API extern char deviceList[1000];
/* Pointers into deviceList after a search, or to the names of the open links after
   _getOpenedDevices; unused entries hold the all-ones pointer value. */
DRAVLINK_API extern char* devs[100];

/* ---- Link lifetime ---- */

/* Opens a link. 0 opened; 100 invalid name; 102 already open, port cannot be opened, RS-485 name,
   or all 100 links in use. */
DRAVLINK_API int openPort(char* port);
/* Closes a link. A name starting with "AL" (e.g. "ALL") closes the most recently opened link; repeat
   until 101 to close all. 0 closed; -2 name not open; 101 no link open or no name. */
DRAVLINK_API int closePort(char* port);
/* Kept for compatibility: returns 0 and does nothing (errtxt unchanged). */
DRAVLINK_API int setPort(int value);

/* ---- Exchange (frame: STX, command, ETX, XOR checksum) ---- */

/* Discards pending input, sends the command framed, reads one answer frame.
   *answerLength in: capacity of answer (at least 1); out: full length of the answer text.
   0 ok (also for a frame without checksum); 104 timeout; 105 checksum error; 106 answer longer than
   the capacity (answer holds its first capacity-1 characters) or command longer than 997 bytes;
   107 the port could not be cleared (its device is gone); 109 answer without control characters;
   101 the device went away during the answer; 111 send failed; 102 no name; -2 name not open.
   A serial link whose device went away opens it again by itself once it is back. */
DRAVLINK_API int request(char* port, char* command, int commandLength, char* answer, int* answerLength);
/* As request, with the answer capacity passed by value; every receive failure except 106 and 109
   (a checksum error included) is reported as 104. */
DRAVLINK_API int requestVB(char* port, char* command, int commandLength, char* answer, int answerCapacity);
/* Sends one framed command. 0 sent; 106 longer than 997 bytes (nothing sent); 111 send failed;
   100 no name; -2 name not open. */
DRAVLINK_API int writeCommand(char* port, char* command, int commandLength);
/* Receives one answer frame (see request). 100 no name or name not open. */
DRAVLINK_API int readResponse(char* port, char* answer, int* answerLength);
/* As readResponse with the capacity by value; failures other than 106/109 are reported as 104. */
DRAVLINK_API int readResponseVB(char* port, char* answer, int answerCapacity);
/* Discards pending input and output. 0; 107 transport failure; 100 no name or not open. */
DRAVLINK_API int clearBuffer(char* port);
/* Reads count bytes without framing within the link's timeout. 0; 104 timeout; 101 the device went
   away; 111 failure; 110 no name; -2 not open. */
DRAVLINK_API int readRaw(char* port, char* buffer, unsigned count);
/* Sends count bytes without framing when the name is open; always 0. */
DRAVLINK_API int writeRaw(char* port, char* buffer, unsigned count);

/* ---- Settings ---- */

/* Receive timeout in milliseconds for each awaited byte (default 2000). 0; 108 not open; 110 no name. */
DRAVLINK_API int setTimeout(char* port, unsigned milliseconds);
DRAVLINK_API int getTimeout(char* port, unsigned* milliseconds);
/* The same timeout; 0; 100 not open; 103 a USB link; 110 no name. */
DRAVLINK_API int setFirstTimeout(char* port, unsigned milliseconds);
DRAVLINK_API int getFirstTimeout(char* port, unsigned* milliseconds);
/* Serial link: stores the rate and reopens the port with it; 0, or 1 ("Unknown error") when it cannot
   be reopened. Network link: sends the rate to the device server; 0 or 103. 103 other kinds;
   108 not open; 110 no name. */
DRAVLINK_API int setBaud(char* port, unsigned long baud);
/* Serial link: the stored rate (default 9600). 103 other kinds; 108 not open; 110 no name. */
DRAVLINK_API int getBaud(char* port, unsigned long* baud);
/* Only protocol 0 exists: 0 for 0, 109 otherwise. */
DRAVLINK_API int setProtocol(char* port, char protocol);
/* Writes the link's protocol mode (always 0). 0; 108 no name or not open. */
DRAVLINK_API int getProtocol(char* port, char* protocol);
/* TCP port of a network link (2101 unless changed). 0; 103 not a network link; 108 no name or not open;
   110 tcpPort is null.
   (Windows: _getPort@8) */
DRAVLINK_API int _getPort(char* port, unsigned* tcpPort);
/* setTcpPort reconnects the open network link to the same address on the new TCP port (0, or 107 when
   nothing answers there: the link stays open, unconnected); setUdpPort sets the port of its UDP requests.
   103 not a network link; 107 no name or a number outside 1..65535; -2 not open. */
DRAVLINK_API int setTcpPort(char* port, int number);
DRAVLINK_API int setUdpPort(char* port, int number);

/* ---- Status texts and version ---- */

/* Copies the text of the calling thread's last status (what errtxt held after that call; at most 99
   characters and the terminator) into text. */
DRAVLINK_API int errTxt(char* text);
/* Replaces the text of a code (0, 100 to 115, -1 with 104, -2, -3); texts of 100 characters or more
   are cut to 99. Sets errtxt to the text of 0 and returns 0. */
DRAVLINK_API int setErrTxt(char* text, int code);
/* The system's reason for the last failed open or transfer of the link of that name, open or not: the
   error text and the path, e.g. "Permission denied: /dev/ttyUSB0", "Device or resource busy: /dev/ttyS1",
   "No such file or directory: /dev/ttyUSB3", "No such device: COM7" (no serial device has that number),
   "Connection refused: 192.168.1.10:2101", "Connection closed by peer: 192.168.1.10:2101". Copies it
   (cut to capacity-1 characters) into text, an empty text when no failure is known since the name was
   last opened successfully. 0; 110 no name, null text or capacity 0. errtxt unchanged, so the status of
   the failed call can be read first. */
DRAVLINK_API int dravlink_last_reason(char* port, char* text, unsigned capacity);
/* How often the open link of that name was made again by the library itself after its device or
   connection went away: a serial device opened again once it was back under its name, a network
   connection made anew. A count that grew between two exchanges tells that the device behind the link
   may have restarted meanwhile (its session is to be set up again). Counted from the last openPort of the
   name. 0; 110 no name or null count; -2 not open. errtxt unchanged. */
DRAVLINK_API int dravlink_link_restorations(char* port, unsigned long* count);
/* Copies "Dravlink Version 3.2.5" into text; -1 (nothing copied) when capacity is not larger than the
   text's length. errtxt unchanged. */
DRAVLINK_API int dravlink_version(char* text, unsigned capacity);

/* ---- Serial devices ---- */

/* The machine's serial devices in COM order: line n names the device COM<n> reaches when DRAVLINK_COM<n>
   is not set (the order at the top of this file), by the path it is reached under; a console port is
   never listed. Each line ends with "\n"; an empty text when there is none. *count, when count is not
   null, receives the number of devices, written or not. 0; 106 the list does not fit into capacity
   (terminator included; text holds the whole lines that fit); 110 null text or capacity 0. */
DRAVLINK_API int dravlink_serial_devices(char* text, unsigned capacity, unsigned* count);
/* The serial device a port name reaches today: for COM<n> the path in DRAVLINK_COM<n> or line n of
   dravlink_serial_devices, for a path the path itself. Copies it into text. 0; 100 neither a COM<n> name
   nor a path; 108 no device has that number; 106 the path does not fit into capacity; 110 null port,
   null text or capacity 0. On a failure text is empty. */
DRAVLINK_API int dravlink_serial_device_path(char* port, char* text, unsigned capacity);

/* ---- Open links and network devices ---- */

/* Fills names (max+1 entries) with pointers to the names of the open links, null-terminated.
   0; 108 "no device found!" when no link is open. (Windows: _getOpenedDevices@8) */
DRAVLINK_API int _getOpenedDevices(char** names, int max);
/* Appends the names of the open links, each followed by a blank, the last blank replaced by a carriage
   return; only whole names that fit into capacity (terminator included) are written. 0; 108. */
DRAVLINK_API int getOpenedDevicesVB(char* text, unsigned capacity);
/* Network device search: text receives the first device's entry, deviceList/devs all entries.
   0; 108 none found; 107. (Windows: _showDeviceList@4) */
DRAVLINK_API int _showDeviceList(char* text);
/* Search; *count devices, text receives all entries one after the other. 0; 108; 107. */
DRAVLINK_API int showDeviceListVB(char* text, int* count);
/* Gives a device server a fixed address (mask, gateway) or, with address "DHCP", switches it to DHCP.
   Numbers are written with three digits 4 characters apart (192.168.001.010). 0; 112 arguments not in
   that form (nothing sent); 113; 107 DHCP without the password setting: the device password comes from
   the environment variable DRAVLINK_DEVICE_PASSWORD (exactly 4 characters) and is never logged. */
DRAVLINK_API int setDeviceIP(char* address, char* hardwareAddress, char* gateway, char* mask);
/* Copies the address of search entry device (from 1) into address when given, then removes leading
   zeros of each dotted group in place. */
DRAVLINK_API int setIp(char* address, int device);
/* Sends the device server at address its packing settings with the given send time (1 to 9 digits).
   0; 103 the device's command port cannot be reached; 107 send time not digits (nothing sent).
   (Windows: _set_tcpipTimeout@8) */
DRAVLINK_API int _set_tcpipTimeout(char* sendTime, char* address);
/* Hardware-address text helpers for fixed-length string hosts. */
DRAVLINK_API int setMac(char* text, int device);
DRAVLINK_API int setMacNew(char* destination, char* source);

#ifdef __cplusplus
}
#endif

#endif /* DRAVLINK_H */
