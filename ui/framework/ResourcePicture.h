// The program's PNG resources as pictures: each decoded once and shared by
// every window that shows it.
#pragma once

#include <memory>

namespace platform {
class Image;
}

// The PNG resource `id` (tarvo_embed), or null when the program carries none
// or it does not decode.
std::shared_ptr<platform::Image> PngResourcePicture(int id);
