// The five pictures of the new-user gift pop-up (UIGetBalanceOne), drawn for
// its default size: each carries the faces of the buttons that its state
// shows, since the pop-up's buttons are image-less hot areas over it.
#pragma once

#include <memory>

namespace platform {
class Image;
}

inline constexpr int kGiftPopupWidth = 300;  // pixels
inline constexpr int kGiftPopupHeight = 312; // pixels

// The picture of state 1-5 (see UIGetBalanceOne.h); null for another number.
std::shared_ptr<platform::Image> GiftStatePicture(int state);
