// Task answers from the network: the notice content cut out of the raw text,
// a contact download's list and the family check's numbers and limit read
// through the store's code (the store is closed here, so every statement
// fails quietly after its values are built).
#include "app/zqutil.h"
#include "service/ConfigTasks.h"
#include "service/ContactTasks.h"
#include "service/SignedRequest.h"

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    bool found = false;
    (void)CutNoticeContent(DecodeUnicodeEscapes(input), found);

    Json::Value answer;
    if (PraseJsonHead(answer, input) == 0) {
        (void)StoreDownloadedContacts(answer);
        const FamilyCheckAnswer family = ReadFamilyCheckAnswer(answer);
        for (const std::string& number : family.numbers) {
            if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
                __builtin_trap(); // a family number is digits
        }
        StoreFamilyNumbers(family.numbers);
    }
    return 0;
}
