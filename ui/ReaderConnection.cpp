/*
 * Opens the reader on one link and reports either its name or a reason for the failure, which is
 * never left empty.
 */
#include "ReaderConnection.h"

#include "CReader.h"
#include "ConnectProblem.h"
#include "SerialPorts.h"

#include <cstdlib>
#include <strings.h>
#include <unistd.h>

ConnectOutcome ConnectReader(CReader& reader, const std::string& linkName) {
    ConnectOutcome outcome;
    // A scan's COM port keeps its scan line on the console; any other name is opened as it is.
    const bool comName = linkName.size() > 3 && strncasecmp(linkName.c_str(), "COM", 3) == 0 &&
                         linkName.find_first_not_of("0123456789", 3) == std::string::npos;
    // "COM12" scans port 12. "COM" alone fails the length test and "COM3x" the digit test, so both
    // go to ConnectPort as they are.
    outcome.found = comName ? reader.ScanPort(std::atoi(linkName.c_str() + 3)) : reader.ConnectPort(linkName);
    if (outcome.found) {
        char name[CReader::kBufferSize] = {};
        reader.GetReaderName(name);
        outcome.readerName = name;
        return outcome;
    }
    const std::string device = DeviceOfLink(linkName);
    // Only a COM name can count as absent; a failed path or address always keeps noDevice false.
    outcome.noDevice = comName && (device.empty() || ::access(device.c_str(), F_OK) != 0);
    outcome.reason = DescribeConnectProblem(reader.LastProblem());
    if (outcome.reason.empty())
        outcome.reason = "Not Found";
    return outcome;
}
