// One advertisement of a position, from the operator's configuration.
#pragma once

#include <string>

struct TAdvert {
    std::string adpid;  // position id of the advertisement
    int sortid = 0;     // order within the position (0 when the answer has none)
    std::string img;    // picture address
    std::string adtype; // "in" for an in-program link, anything else for a web address
    std::string url;    // target; URL-decoded when adtype is "in"
};
