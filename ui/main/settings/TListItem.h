// A row of the icon lists (the settings page's options): an id that clicks act
// on, an icon and a text.
#pragma once

#include <memory>
#include <string>

namespace platform {
class Image;
}

struct TListItem {
    int id = 0;                             // fixed id of the row
    std::shared_ptr<platform::Image> icon;  // shared with the page that loaded it
    std::string text;                       // GBK
};
