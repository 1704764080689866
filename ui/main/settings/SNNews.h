// The news page (page 3001): the operator's offers page in a web view that
// fills the page area. The view is made at the first navigation, so a run
// that never signs in starts no browser for it.
#pragma once

#include "ui/framework/UIScene.h"

#include <memory>
#include <string>

class UIWeb;

class SNNews : public UIScene {
public:
    SNNews();
    ~SNNews() override;

    void Navigate(const std::string& address);
    // The address of the last navigation (GBK).
    const std::string& Address() const { return m_address; }

private:
    std::unique_ptr<UIWeb> m_web;
    std::string m_address;
};
