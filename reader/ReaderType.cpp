#include "ReaderType.h"

// Row 1 repeats code 0 and is never selected: a lookup takes the first row with a code.
const ReaderType readerTypeTable[kReaderTypeCount] = {
    {0, kReaderCodeNone, "No Reader Connected"}, {2, kReaderCodeNone, "No Reader Connected"},
    {2, kReaderCodeRka, "TORVEXA RKA"},          {2, kReaderCodeRkb, "TORVEXA RKB"},
    {2, kReaderCodeRkc, "TORVEXA RKC"},
};
