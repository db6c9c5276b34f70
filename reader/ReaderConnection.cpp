#include "ReaderConnection.h"

#include "CReader.h"
#include "ConnectProblem.h"
#include "PortName.h"
#include "SerialPorts.h"

#include <unistd.h>

ConnectOutcome ConnectReader(CReader& reader, const std::string& linkName) {
    ConnectOutcome outcome;
    // A scan's COM port keeps its scan line on the console; any other name is opened as it is.
    const PortName name = PortName::parse(linkName);
    outcome.found =
        name.isCom() ? reader.ScanPort(static_cast<int>(name.comNumber())) : reader.ConnectPort(linkName);
    if (outcome.found) {
        outcome.readerName = reader.ReaderName();
        return outcome;
    }
    const std::string device = DeviceOfLink(linkName);
    outcome.noDevice = name.isCom() && (device.empty() || ::access(device.c_str(), F_OK) != 0);
    outcome.reason = DescribeConnectProblem(reader.LastProblem());
    if (outcome.reason.empty())
        outcome.reason = "Not Found";
    return outcome;
}
