// Feeds arbitrary bytes to the position.dat reader as a whole file, then
// runs one lookup of each rule over whatever it accepted.
#include "store/LocationTable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LocationTable table;
    table.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    static const char* kNumbers[] = {"13812345678", "13800000000", "13899999999", "008613912345678",
                                     "1259318912345678", "0012425551234", "0081312345678", "01088886666",
                                     "07281234567", "0000000000", "1390000"};
    for (const char* n : kNumbers)
        table.Lookup(n);
    return 0;
}
