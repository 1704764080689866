// A message shown in a bubble: a pushed message or a system notice.
#pragma once

#include <string>

struct TPushMsg {
    std::string content;    // message body (GBK)
    std::string title;      // caption (GBK)
    std::string target;     // page address, or an in-program action id when targetType is "in"
    std::string buttonText; // caption of the detail button (GBK)
    int kind = -1;          // 0 plain notice without content box, 3 pushed message, -1 none
    int height = 200;       // content height, pixels
    int width = 300;        // content width, pixels
    int showSeconds = 20;   // how long the bubble stays, s
    int reserved = 0;       // always 0
    std::string targetType; // "in" for an in-program action
    std::string pushId;     // id of a pushed message
};
