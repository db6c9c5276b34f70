#include "ReaderConnection.h"

#include "CReader.h"

#include <cstdlib>
#include <strings.h>

ConnectOutcome ConnectReader(CReader& reader, const std::string& linkName) {
    ConnectOutcome outcome;
    if (linkName.size() > 3 && strncasecmp(linkName.c_str(), "COM", 3) == 0)
        outcome.found = reader.ScanPort(std::atoi(linkName.c_str() + 3));
    if (outcome.found) {
        char name[CReader::kBufferSize] = {};
        reader.GetReaderName(name);
        outcome.readerName = name;
    } else {
        outcome.reason = "Not Found";
    }
    return outcome;
}
