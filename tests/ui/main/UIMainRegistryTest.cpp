// The main window finds what it registered, owns it, and is what gUIMain names.
#include "ui/main/window/UIMain.h"

#include <gtest/gtest.h>

namespace {

struct Probe : CWnd {
    explicit Probe(int* alive) : alive(alive) { ++*alive; }
    ~Probe() override { --*alive; }
    int* alive;
};

struct TestMain : UIMain {
    using UIMain::AddPopup;
    using UIMain::AddScene;
};

} // namespace

TEST(UIMainRegistry, FindsScenesAndPopupsAndFreesThemWithTheWindow)
{
    int alive = 0;
    {
        TestMain main;
        EXPECT_EQ(gUIMain, &main);
        // Pages and pop-ups reach the same window through its host interface.
        EXPECT_EQ(gMainHost, &main);
        EXPECT_EQ(MainWindow(), &main);
        EXPECT_EQ(CreatedMainWindow(), nullptr) << "not created yet";
        main.AddScene(SCENE_PHONE, std::make_unique<Probe>(&alive));
        main.AddPopup("UIAboutMe", std::make_unique<Probe>(&alive));
        EXPECT_NE(main.Scene(SCENE_PHONE), nullptr);
        EXPECT_EQ(main.Scene(SCENE_CONTACT), nullptr);
        EXPECT_NE(main.Popup("UIAboutMe"), nullptr);
        EXPECT_EQ(main.Popup("UIUpdate"), nullptr);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(gUIMain, nullptr);
    EXPECT_EQ(gMainHost, nullptr);
    EXPECT_EQ(MainWindow(), nullptr);
}
