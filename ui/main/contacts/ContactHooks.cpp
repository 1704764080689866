/*
 * Each accessor keeps its hook in a function-local static, built on first use and shared by all
 * callers, so assigning through the returned reference sets the hook program-wide.
 */
#include "ui/main/contacts/ContactHooks.h"


std::function<void(const TContact&, int)>& ContactHooks::CallContact()
{
    static std::function<void(const TContact&, int)> hook;
    return hook;
}

std::function<void(const TFamily&)>& ContactHooks::CallFamily()
{
    static std::function<void(const TFamily&)> hook;
    return hook;
}

std::function<void(const std::string&)>& ContactHooks::StartRecall()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

std::function<int(const std::string&, const std::string&)>& ContactHooks::ChooseNumber()
{
    static std::function<int(const std::string&, const std::string&)> hook;
    return hook;
}
