// The program's PNG resources as pictures: each decoded once, when it is
// first drawn or measured, and shared by every window that shows it.
#pragma once

#include <memory>

namespace platform {
class Image;
}

// The PNG resource `id` (tarvo_embed), or null when the program carries none
// (or the bytes are no PNG). The pixels are decoded at first use; bytes that
// carry a PNG signature but do not decode give a picture whose Ok() is false,
// which draws nothing.
std::shared_ptr<platform::Image> PngResourcePicture(int id);
