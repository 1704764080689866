// Pictures of the account pages: a PNG resource of the program when it is
// linked in, else a stand-in from the skin, so that a page without its
// artwork still shows its back arrow and background.
#pragma once

#include <memory>

namespace platform {
class Image;
}

// The PNG resource `id`, else `fallback`.
std::shared_ptr<platform::Image> PngPictureOr(int id, std::shared_ptr<platform::Image> fallback);
// The back arrow (PNG 169), else the skin's back-button strip.
std::shared_ptr<platform::Image> BackArrowPicture();
