// Base of every link: its settings, receive buffer and per-link status texts, the virtual operations
// that the frame layer and the transports override, and the exchange operations the exports call.
#ifndef DRAVLINK_USERINST_H
#define DRAVLINK_USERINST_H

#include "dravlink.h"

class DRAVLINK_API USERINST {
public:
    // What one transfer of a transport came to. Every transport reports only these; the frame layer and
    // the exchange operations turn them into status codes in one place.
    enum class TransportResult : int { Ok = 0, TimedOut, LinkLost, Failed };

    USERINST();
    USERINST(const USERINST& other);
    USERINST& operator=(const USERINST& other);
    virtual ~USERINST();

    // Overridable operations, in the order the transports and the frame layer rely on. The transport
    // operations (open, close, clear, send, receive) report a TransportResult; a default that has no
    // transport to use reports what a missing one would: opening and sending succeed and move nothing,
    // nothing is ever received, and operations of other kinds of links give 103.
    virtual int getPort(int value);
    virtual int sucheGeraete(char* list, char** entries);
    virtual TransportResult leerePuffer();
    virtual int udpRequest(char* data, unsigned length, char* answer);
    virtual int stxetxSende(char* data, int length, char* checksum);
    virtual int stxetxEmpfange();
    virtual TransportResult versende(char* bytes, int* count);
    virtual TransportResult empfange(char* bytes, int* count);
    virtual TransportResult oeffneAnschluss(char* name);
    virtual TransportResult oeffneAnschluss();
    virtual TransportResult trenneAnschluss();
    virtual int protokollSchicht_schreibeRohdatenNachBasis(char* bytes, unsigned count);
    virtual int protokollSchicht_empfangeRohdatenVonBasis(char* bytes, unsigned count);
    virtual int setPort(int value);
    virtual int setBaud(unsigned long rate);
    virtual int getBaud(unsigned* rate);
    virtual int setLanPara(char* parameters);
    virtual bool konfig();
    virtual int setTcpPort(int port);
    virtual int setUDPPort(int port);
    virtual int aktEmpfDatLaenge();

    // Exchange operations used by the exported functions.
    int openPort(char* name);
    int closePort();
    int writeCommand(char* command, int length);
    int leseDaten(char* answer, int capacity);
    int readResponse(char* answer, int capacity);
    int request(char* command, char* answer, int length);
    int vTerm(char* bytes, unsigned count);
    int writeRaw(char* bytes, unsigned count);
    int eTerm(char* bytes, unsigned count);
    int readRaw(char* bytes, unsigned count);
    int clearBuffer();
    int setTimeout(unsigned milliseconds);
    int setFirstTimeout(unsigned milliseconds);
    int getTimeout(unsigned* milliseconds);
    int getFirstTimeout(unsigned* milliseconds);
    int setProtocol(char protocol);
    int getProtocol(char* protocol);
    int getPort(unsigned* port);
    int setzeBaudrate(unsigned long rate);
    int state(int code);
    int setErrTxt(int code, char* text);
    int dravlink_version(char* text, unsigned capacity);

    // The fixed text members: the status texts share errtxt's 100-character limit.
    char portName[100];
    unsigned long baud;
    char rs485Mode;
    int udpPort;
    int tcpPort;
    char* rxBuffer;
    char currentText[100];
    unsigned timeout;
    char linkTexts[18][200];

private:
    int setError();
    int reconnectAfterRateChange();
};

#endif
