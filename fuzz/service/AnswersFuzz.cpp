// Task answers from the network: the notice content cut out of the raw text,
// and a contact download's list read through the store's code (the store is
// closed here, so every statement fails quietly after its values are built).
#include "app/zqutil.h"
#include "service/ConfigTasks.h"
#include "service/ContactTasks.h"
#include "service/SignedRequest.h"

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    bool found = false;
    (void)CutNoticeContent(DecodeUnicodeEscapes(input), found);

    Json::Value answer;
    if (PraseJsonHead(answer, input) == 0)
        (void)StoreDownloadedContacts(answer);
    return 0;
}
