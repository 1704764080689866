#include "ui/account/UIMsgbox.h"

#include "platform/ui/Messages.h"

std::function<int(int, const std::string&)>& UIMsgbox::TestAnswer()
{
    static std::function<int(int, const std::string&)> answer;
    return answer;
}

int UIMsgbox::Show(int mode, const std::string& text)
{
    if (TestAnswer())
        return TestAnswer()(mode, text);
    // The skinned box arrives with the pop-ups; until then the first choice.
    return mode == 4 ? IDYES : IDOK;
}
