// The program's pictures for the pop-ups, by PNG resource id, decoded once.
// A picture that is not among the program's resources is null: the pop-ups
// then paint plain colours in its place.
#pragma once

#include <memory>

namespace platform {
class Image;
}

std::shared_ptr<platform::Image> PopupPng(int id);
