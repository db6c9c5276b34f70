#include "CReader.h"

#include "ShownText.h"
#include "dravlink.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char kCommandMarker = 'S';
constexpr const char* kCmdReset = "1001";
constexpr const char* kCmdDisconnect = "1000";
constexpr const char* kConfigurationCommands[] = {"1011020002", "1c31010000", "1c31020000", "1c31030001"};
constexpr const char* kCmdRfOff = "F00000";
constexpr const char* kCmdRfOn = "F00001";
constexpr const char* kCmdInventory = "4C16n";

struct Family {
    const char* code;
    char readerType;
};
constexpr Family kFamilies[] = {{"RKA", kReaderCodeRka}, {"RKB", kReaderCodeRkb}, {"RKC", kReaderCodeRkc}};
constexpr int kFamilyCodeLength = 3;
constexpr int kReaderNameLength = 6; // family code and the three characters after it

// The console also names the blank, so that the blanks of an answer can be counted.
constexpr const char* kBlankName = "[SP]";

// Answer positions checked by the tag commands.
constexpr int kAckPosition = 0;
constexpr char kAckLetter = 'A';
constexpr int kRfOkPosition = 7;
constexpr int kDataOkPosition = 6;
constexpr char kOkLetter = 'y';
constexpr int kWriteOkPosition = 5;
constexpr char kWriteOkDigit = '0';
constexpr int kIcMfgResultPosition = 8;
constexpr int kIcMfgResultLength = 2;
constexpr int kInventoryDigitsPosition = 9;
constexpr int kReadDataPosition = 7;

// A tag command's answer begins "A", the command's four-character code, result digit 0 and "y".
constexpr int kCodePosition = 1;
constexpr int kCodeLength = 4;
constexpr int kResultDigitPosition = 5;
constexpr char kResultOkDigit = '0';
constexpr int kAnswerHeaderLength = 7;
constexpr const char* kReadCode = "4C12";
constexpr const char* kInventoryCode = "4C16";
constexpr const char* kIcMfgCode = "6C1E";
// Behind the header: the tag count, then UID, DSFID and AFI.
constexpr int kInventoryCountPosition = kAnswerHeaderLength;
constexpr int kInventoryAnswerLength = kInventoryDigitsPosition + CReader::kInventoryDigits;
// Behind the header: one digit, then the result's two.
constexpr int kIcMfgPayloadPosition = kAnswerHeaderLength;
constexpr int kIcMfgAnswerLength = kIcMfgResultPosition + kIcMfgResultLength;

constexpr int kDigitsPerWord = 8;
constexpr int kDigitsPerByte = 2;

char AnswerChar(const char* answer, int length, int position) {
    return position < length ? answer[position] : '\0';
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool AllHex(const char* text, int from, int to) {
    for (int i = from; i < to; ++i) {
        if (!IsHexDigit(text[i]))
            return false;
    }
    return true;
}

bool HeaderAccepted(const char* answer, int length, const char* code) {
    return length >= kAnswerHeaderLength && answer[kAckPosition] == kAckLetter &&
           strncmp(answer + kCodePosition, code, kCodeLength) == 0 &&
           answer[kResultDigitPosition] == kResultOkDigit && answer[kDataOkPosition] == kOkLetter;
}

const char* ControlName(unsigned char byte) {
    return byte == ' ' ? kBlankName : ControlByteName(byte);
}

} // namespace

CReader::CReader(ConsoleSink* sink, std::unique_ptr<ReaderLink> readerLink, ReaderClock* readerClock)
    : link(readerLink ? std::move(readerLink) : MakeDravlinkLink()),
      clock(readerClock != nullptr ? readerClock : &TheSystemReaderClock()), console(sink),
      readerType(readerTypeTable[0]) {
    SelectReaderType(kReaderCodeNone);
}

CReader::~CReader() {
    Disconnect();
}

char CReader::SelectReaderType(char code) {
    readerType = readerTypeTable[0];
    for (const ReaderType& row : readerTypeTable) {
        if (row.code == code) {
            readerType = row;
            break;
        }
    }
    return readerType.code;
}

int CReader::GetReaderName(char* text) const {
    int length = static_cast<int>(strnlen(readerType.name, kBufferSize - 1));
    memcpy(text, readerType.name, length);
    text[length] = '\0';
    return length;
}

std::string CReader::RenderControlChars(const unsigned char* data, int length) {
    // Names grow a byte up to five-fold; the text is cut where the line buffer ends.
    std::string rendered;
    for (int i = 0; i < length && static_cast<int>(rendered.size()) < kBufferSize - 1; ++i) {
        const char* name = ControlName(data[i]);
        if (name == nullptr) {
            rendered += static_cast<char>(data[i]);
            continue;
        }
        for (; *name != '\0' && static_cast<int>(rendered.size()) < kBufferSize - 1; ++name)
            rendered += *name;
    }
    return rendered;
}

CReader::ExchangeResult CReader::Exchange(const std::string& command) {
    currentText = command.substr(0, kBufferSize - 1);
    // The S marks a host command on the console only; the reader never receives it.
    WriteLine("TX >> %c%s\n", kCommandMarker, currentText.substr(0, kBufferSize - 2).c_str());

    ExchangeResult result;
    result.status = link->Request(currentText, result.answer, kBufferSize);
    linkStatus = result.status;
    // A lost reader stays lost until an exchange is answered again. Later exchanges fail to clear the
    // port (107), and so does the first one when the device went away between two exchanges.
    if (linkStatus == DRAVLINK_LINK_LOST || linkStatus == DRAVLINK_FUNCTION_ERROR) {
        linkLost = true;
        setupNeeded = true;
    } else if (dravlink_carries_text(linkStatus)) {
        linkLost = false;
    }
    if (!dravlink_carries_text(linkStatus))
        result.answer.clear();
    if (result.answer.empty())
        return result;

    currentText = result.answer;
    const std::string shown = RenderControlChars(reinterpret_cast<const unsigned char*>(result.answer.data()),
                                                 static_cast<int>(result.answer.size()));
    result.shownLength = static_cast<int>(shown.size());
    WriteLine("RX << %s\n", shown.c_str());
    return result;
}

int CReader::OpenPort(int number) {
    char name[16];
    snprintf(name, sizeof name, "COM%d", number);
    return OpenPortByName(name);
}

int CReader::OpenPortByName(const std::string& name) {
    linkName = name;
    // Never the machine's console, whoever named it: the scan skips it, a typed path is refused.
    consoleRefused = IsSystemConsole(linkName);
    if (consoleRefused) {
        WriteLine("Refused %s: the system console\n", linkName.c_str());
        failedStatus = DRAVLINK_CANNOT_OPEN;
        return failedStatus;
    }
    int result = link->Open(linkName);
    if (result > 0) {
        failedStatus = result;
        if (result == DRAVLINK_CANNOT_OPEN)
            WriteLine("TORVEXA power off\n");
        return result;
    }
    link->SetBaud(kBaudRate); // a failed rate change shows in the first exchange
    return link->SetTimeout(kReceiveTimeoutMs);
}

void CReader::ClosePort() {
    link->Close();
    WriteLine("TORVEXA close PORT\n");
}

bool CReader::ScanPort(int number) {
    WriteLine("Scan COM Port %02d\n", number);
    if (linkState != kLinkStateNone)
        return connected;
    openResult = OpenPort(number);
    return Identify(kCmdReset);
}

bool CReader::ConnectPort(const std::string& name) {
    WriteLine("Connect Port %s\n", name.c_str());
    if (linkState != kLinkStateNone)
        return connected;
    openResult = OpenPortByName(name);
    return Identify(kCmdReset);
}

bool CReader::Reconnect() {
    const std::string name = linkName;
    if (name.empty())
        return false;
    WriteLine("Reconnect %s\n", name.c_str());
    if (linkState == kLinkStateReady)
        ClosePort();
    ClearSession();
    SelectReaderType(kReaderCodeNone);
    openResult = OpenPortByName(name);
    return Identify(kCmdReset);
}

std::string CReader::LastReason() {
    return linkName.empty() ? std::string() : link->LastReason();
}

ConnectProblem CReader::LastProblem() {
    ConnectProblem problem;
    problem.port = linkName;
    problem.status = linkLost ? DRAVLINK_LINK_LOST : failedStatus;
    problem.systemReason = LastReason();
    problem.answeredFamily = answeredFamily;
    problem.answerTimeoutMs = kReceiveTimeoutMs;
    problem.systemConsole = consoleRefused;
    return problem;
}

// After the port is open (openResult 0): asks the reader who it is and configures a known family.
bool CReader::Identify(const std::string& identification) {
    answeredFamily.clear();
    if (openResult != 0) {
        ClearSession();
        return false;
    }
    failedStatus = 0;
    const ExchangeResult identified = Exchange(identification);
    configResult = identified.answer.empty() ? identified.status : identified.shownLength;
    linkState = kLinkStateReady;
    if (identified.answer.empty()) {
        failedStatus = linkStatus;
        ClosePort();
        ClearSession();
        return false;
    }

    const std::string& answer = identified.answer;
    char familyType = kReaderCodeNone;
    int position = FindFamily(answer, &familyType);
    if (position < 0) {
        // The family is the answer's first word behind its A, up to the "-" of the model number.
        const size_t start = answer.rfind('A', 0) == 0 ? 1 : 0;
        answeredFamily = answer.substr(start, answer.find_first_of("- ", start) - start);
        if (answeredFamily.empty())
            answeredFamily = answer;
        ClosePort();
        ClearSession();
        return false;
    }
    // The name is cut short when the answer ends within it.
    const std::string name = answer.substr(position, kReaderNameLength);
    WriteLine("Connected Reader: %s\n", NameControlBytes(name).c_str()); // the model may hold any byte
    connected = true;
    SendConfiguration();
    SelectReaderType(familyType);
    NoteSessionSetUp();
    return true;
}

void CReader::Disconnect() {
    if (!connected)
        return;
    WriteLine("Disconnect Reader\n");
    if (linkState == kLinkStateReady) {
        const ExchangeResult result = Exchange(kCmdDisconnect);
        configResult = result.answer.empty() ? result.status : result.shownLength;
        ClosePort();
    }
    ClearSession();
    SelectReaderType(kReaderCodeNone);
}

void CReader::SayGoodbyeQuickly() {
    if (!connected)
        return;
    if (linkState == kLinkStateReady) {
        link->SetTimeout(kGoodbyeTimeoutMs);
        WriteLine("Tag RF Off\n");
        Exchange(kCmdRfOff); // answered or not: the session ends
    }
    Disconnect(); // its one "1000" waits no longer either; the link's timeout goes with the closed port
}

void CReader::ResetReader() {
    WriteLine("Reset Reader\n");
    if (linkState != kLinkStateReady)
        return;
    const ExchangeResult reset = Exchange(kCmdReset);
    configResult = reset.answer.empty() ? reset.status : reset.shownLength;
    ClosePort();
    clock->Sleep(std::chrono::milliseconds(kReaderRestartWaitMs));
    // Not checked: when the port does not come back, the commands below report the port as not open.
    openResult = OpenPortByName(linkName);
    SendConfiguration();
    NoteSessionSetUp();
}

int CReader::RfOff() {
    WriteLine("Tag RF Off\n");
    if (!TryCommand(kCmdRfOff, kTagTries, &RfAnswerAccepted, nullptr))
        return resultCode;
    fieldOn = false;
    resultCode = 0;
    return 0;
}

int CReader::RfOn() {
    WriteLine("Tag RF On\n");
    if (!TryCommand(kCmdRfOn, kTagTries, &RfAnswerAccepted, nullptr))
        return resultCode;
    fieldOn = true;
    resultCode = 0;
    return 0;
}

int CReader::WriteBlock(int address, uint32_t value) {
    WriteLine("Tag Write Adr %02X\n", address);
    char command[kBufferSize];
    snprintf(command, sizeof command, "5C10%02Xn%02X%02X%02X%02X", address, value & 0xFFu,
             (value >> 8) & 0xFFu, (value >> 16) & 0xFFu, (value >> 24) & 0xFFu);
    if (!TryCommand(command, kTagTries, &WriteAnswerAccepted, nullptr))
        return resultCode;
    resultCode = 0;
    return 0;
}

int CReader::IcMfgCommand(std::string& result, int address, int parameter) {
    WriteLine("Tag ICMfg Adr %02X\n", address);
    char command[kBufferSize];
    snprintf(command, sizeof command, "6C1E00%02X%04X", address, parameter & 0xFFFF);
    std::string answer;
    if (!TryCommand(command, kTagTries, &IcMfgAnswerAccepted, &answer))
        return resultCode;
    result = answer.substr(kIcMfgResultPosition, kIcMfgResultLength);
    resultCode = 0;
    return 0;
}

int CReader::Inventory(std::string& uid) {
    WriteLine("Tag Inventory\n");
    int tries = continuousInventory ? kContinuousInventoryTries : kTagTries;
    std::string answer;
    if (!TryCommand(kCmdInventory, tries, &InventoryAnswerAccepted, &answer))
        return resultCode;
    char text[kBufferSize];
    DecodeInventoryAnswer(text, answer.data(), static_cast<int>(answer.size()));
    uid = text;
    resultCode = 0;
    return 0;
}

int CReader::ReadBlocks(uint32_t* words, int first, int count) {
    WriteLine("Tag Read Adr %02X\n", first);
    int block = first;
    int index = 0;
    int remaining = count;
    // The caller's words change only when every chunk was read whole: a failed read leaves them as they
    // were, never part old and part new.
    std::vector<uint32_t> read(std::max(count, 0));
    while (remaining > 0) {
        int chunk = std::min(remaining, kMaxBlocksPerRead);
        char command[kBufferSize];
        snprintf(command, sizeof command, "4C12%02X%02Xn", block, chunk - 1);
        auto wholeChunk = [chunk](const char* answer, int length) {
            return BlockAnswerAccepted(answer, length, chunk);
        };
        std::string answer;
        if (!TryCommand(command, kTagTries, wholeChunk, &answer))
            return resultCode;
        DecodeBlockAnswer(read.data() + index, answer.data(), static_cast<int>(answer.size()), chunk);
        block += chunk;
        index += chunk;
        remaining -= chunk;
        resultCode = 0;
    }
    std::copy(read.begin(), read.end(), words);
    return resultCode;
}

void CReader::LogMemoryOverflow() {
    WriteLine("Tag Memory Overflow, hard stopped\n");
}

void CReader::LogVbatProblem() {
    WriteLine("Tag VBAT problem during measurements, hard stopped\n");
}

int CReader::ReverseHexPairs(char* out, const char* digits, int length) {
    int pairs = length / kDigitsPerByte;
    int written = 0;
    for (int pair = pairs - 1; pair >= 0; --pair) {
        out[written++] = digits[pair * kDigitsPerByte];
        out[written++] = digits[pair * kDigitsPerByte + 1];
        if (pair > 0)
            out[written++] = ' ';
    }
    out[written] = '\0';
    return written;
}

int CReader::ParseBlockWords(uint32_t* words, const char* digits, int length, int maxWords) {
    int stored = 0;
    for (int start = 0; start + kDigitsPerWord <= length && stored < maxWords; start += kDigitsPerWord) {
        // The block's bytes come least significant first; put the pairs in reading order.
        char group[kDigitsPerWord + 1];
        for (int pair = 0; pair < kDigitsPerWord / kDigitsPerByte; ++pair) {
            const char* source = digits + start + kDigitsPerWord - kDigitsPerByte * (pair + 1);
            group[pair * kDigitsPerByte] = source[0];
            group[pair * kDigitsPerByte + 1] = source[1];
        }
        group[kDigitsPerWord] = '\0';
        // strtoul would read "ZZZZZZZZ" as 0.
        if (!AllHex(group, 0, kDigitsPerWord))
            break;
        words[stored++] = static_cast<uint32_t>(strtoul(group, nullptr, 16));
    }
    return stored;
}

void CReader::WriteLine(const char* format, ...) {
    char logBuffer[kBufferSize];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(logBuffer, sizeof logBuffer, format, args);
    va_end(args);
    // A cut line still ends its line on the console.
    if (length >= kBufferSize - 1)
        logBuffer[kBufferSize - 2] = '\n';
    if (console != nullptr)
        console->Append(logBuffer);
}

void CReader::ClearSession() {
    openResult = 0;
    configResult = 0;
    linkState = kLinkStateNone;
    connected = false;
    fieldOn = false; // no reader, no field the program set
}

void CReader::SendConfiguration() {
    for (const char* command : kConfigurationCommands) {
        const ExchangeResult result = Exchange(command);
        configResult = result.answer.empty() ? result.status : result.shownLength;
    }
}

int CReader::FindFamily(const std::string& answer, char* type) {
    for (size_t position = 0; position < answer.size(); ++position) {
        for (const Family& family : kFamilies) {
            if (answer.compare(position, kFamilyCodeLength, family.code) == 0) {
                *type = family.readerType;
                return static_cast<int>(position);
            }
        }
    }
    return -1;
}

bool CReader::RfAnswerAccepted(const char* answer, int length) {
    return AnswerChar(answer, length, kAckPosition) == kAckLetter &&
           AnswerChar(answer, length, kRfOkPosition) == kOkLetter;
}

bool CReader::WriteAnswerAccepted(const char* answer, int length) {
    return AnswerChar(answer, length, kAckPosition) == kAckLetter &&
           AnswerChar(answer, length, kWriteOkPosition) == kWriteOkDigit;
}

bool CReader::DataAnswerAccepted(const char* answer, int length) {
    return AnswerChar(answer, length, kAckPosition) == kAckLetter &&
           AnswerChar(answer, length, kDataOkPosition) == kOkLetter;
}

bool CReader::InventoryAnswerAccepted(const char* answer, int length) {
    return HeaderAccepted(answer, length, kInventoryCode) && length == kInventoryAnswerLength &&
           AllHex(answer, kInventoryCountPosition, length);
}

bool CReader::BlockAnswerAccepted(const char* answer, int length, int blocks) {
    return blocks > 0 && blocks <= kMaxBlocksPerRead && HeaderAccepted(answer, length, kReadCode) &&
           length == kReadDataPosition + blocks * kDigitsPerWord && AllHex(answer, kReadDataPosition, length);
}

bool CReader::IcMfgAnswerAccepted(const char* answer, int length) {
    return HeaderAccepted(answer, length, kIcMfgCode) && length == kIcMfgAnswerLength &&
           AllHex(answer, kIcMfgPayloadPosition, length);
}

bool CReader::DecodeInventoryAnswer(char* text, const char* answer, int length) {
    if (!InventoryAnswerAccepted(answer, length))
        return false;
    ReverseHexPairs(text, answer + kInventoryDigitsPosition, kInventoryDigits);
    return true;
}

bool CReader::DecodeBlockAnswer(uint32_t* words, const char* answer, int length, int blocks) {
    if (!BlockAnswerAccepted(answer, length, blocks))
        return false;
    return ParseBlockWords(words, answer + kReadDataPosition, length - kReadDataPosition, blocks) == blocks;
}

unsigned long CReader::LinkRestorations() {
    return link->Restorations();
}

void CReader::NoteSessionSetUp() {
    setupNeeded = false;
    restorationsSetUp = LinkRestorations();
}

// The library makes a lost link again by itself when its device or connection is back, on the next
// transfer. Clearing the port before a tag command gives it that chance first, so that a reader that may
// have restarted (a network device server that was gone, an adapter plugged in again) is set up again,
// as a connect does, before it gets the command. False while the reader is still lost.
bool CReader::SessionReady() {
    const int cleared = link->ClearBuffer();
    if (!setupNeeded && LinkRestorations() == restorationsSetUp)
        return true;
    if (cleared != DRAVLINK_OK && linkLost) {
        resultCode = linkStatus = cleared; // nothing to send it to
        return false;
    }
    WriteLine("Set up Reader again\n");
    const ExchangeResult reset = Exchange(kCmdReset);
    configResult = reset.answer.empty() ? reset.status : reset.shownLength;
    if (!dravlink_carries_text(linkStatus))
        return false;
    char familyType = kReaderCodeNone;
    if (FindFamily(reset.answer, &familyType) < 0 || familyType != readerType.code) {
        // Something else answers under the reader's name now: the reader is not there.
        linkLost = true;
        setupNeeded = true;
        resultCode = linkStatus = DRAVLINK_LINK_LOST;
        return false;
    }
    SendConfiguration();
    NoteSessionSetUp();
    // A restarted reader has its field off; the field the program had switched on comes back.
    if (fieldOn) {
        const ExchangeResult on = Exchange(kCmdRfOn);
        fieldOn = on.status == DRAVLINK_OK &&
                  RfAnswerAccepted(on.answer.data(), static_cast<int>(on.answer.size()));
    }
    return true;
}

bool CReader::TryCommand(const std::string& command, int tries, const AnswerCheck& check,
                         std::string* accepted) {
    bool sent = false;
    answerMalformed = false;
    for (int attempt = 0; attempt < tries && !stopRequested; ++attempt) {
        if (linkState != kLinkStateReady)
            continue;
        sent = true;
        if (!SessionReady())
            break; // the reader is lost: further tries would only find it lost again
        const ExchangeResult result = Exchange(command);
        resultCode = result.answer.empty() ? result.status : result.shownLength;
        const char* answer = result.answer.data();
        const int length = static_cast<int>(result.answer.size());
        // Only a whole answer counts: one whose checksum failed may carry damaged data, one cut short
        // (109) or too long (106) holds only part of it; each is a failed try.
        const bool whole = result.status == DRAVLINK_OK && check(answer, length);
        // The reader says done, yet the answer is not whole: a failed try all the same.
        answerMalformed = !whole && result.status == DRAVLINK_OK && DataAnswerAccepted(answer, length);
        if (whole) {
            if (accepted != nullptr)
                *accepted = result.answer;
            return true;
        }
        if (tryFailed && attempt + 1 < tries && !stopRequested)
            tryFailed(command.c_str(), attempt + 1, tries);
    }
    if (!sent || resultCode == 0)
        resultCode = kFailedWithoutResult;
    return false;
}
