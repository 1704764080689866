// Fuzz target: any bytes as the skin file. The loader must never crash or
// read out of bounds, whatever the file holds.
#include "ui/framework/zqskin.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pictures are looked up in a folder that does not exist: the fuzzer
    // exercises the reader, not the picture decoders.
    static const int once = (setenv("TARVO_SHARED_DIR", "/nonexistent-tarvo-fuzz", 1), 0);
    (void)once;
    zqskin_load_memory(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
