// The program's only message box: a small skinned modal pop-up with one or
// two buttons and a read-only text. Every screen asks through Show.
#pragma once

#include <functional>
#include <string>

class UIMsgbox {
public:
    // Modes: 0 = OK only; 1 = OK and Cancel; 4 = Yes and No.
    // Runs the box modally (text is GBK) and returns IDOK, IDCANCEL, IDYES or IDNO.
    static int Show(int mode, const std::string& text);

    // Tests stand an answerer in for the modal box (empty: the real box).
    static std::function<int(int mode, const std::string& text)>& TestAnswer();
};
