// The real tray icon, pop-up menu and folder picker under Xvfb.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Text.h"
#include "platform/ui/FolderPicker.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/TrayIcon.h"
#include "tests/TempDir.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

// Skips each test when GTK finds no display, and creates the recording owner window after the UI
// thread is set up.
class NativeTest : public uitest::UiThreadTest {
protected:
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
        UiThreadTest::SetUp();
        ASSERT_TRUE(owner.Create());
    }
    // Clears both hooks so later tests never call lambdas that captured this test's locals.
    void TearDown() override {
        platform::ui::SetMenuShownHookForTesting(nullptr);
        platform::ui::SetFolderPickerShownHookForTesting(nullptr);
        UiThreadTest::TearDown();
    }
    uitest::RecordingWindow owner;
};

// GtkStatusIcon is deprecated in GTK 3, so warnings are silenced around the test that uses it.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

TEST_F(NativeTest, StatusIconClicksArePostedToTheOwner) {
    platform::ui::SetTrayBackend(nullptr);  // the GTK backend
    platform::ui::NotifyIconData d;
    d.hWnd = owner.m_hWnd;
    d.uID = 10005;
    d.uCallbackMessage = WM_TRAY_NOTIFY;
    d.tip = "Tarvo 未登录";
    ASSERT_TRUE(Shell_NotifyIcon(platform::ui::NIM_ADD, d));
    auto* icon = static_cast<GtkStatusIcon*>(platform::ui::NativeTrayIconForTesting(owner.m_hWnd, 10005));
    ASSERT_NE(icon, nullptr);
    gchar* tip = gtk_status_icon_get_tooltip_text(icon);
    // GTK returns the tooltip in UTF-8; it is converted back to GBK to compare with the tip that
    // was set.
    EXPECT_EQ(platform::Utf8ToGbk(tip ? tip : ""), "Tarvo 未登录");
    g_free(tip);
    // Emits a left press and a right release straight on the icon's signals. The owner should get
    // wParam = uID and lParam 513 and 517, the WM_LBUTTONDOWN and WM_RBUTTONUP values.
    const std::pair<GdkEventType, guint> clicks[] = {{GDK_BUTTON_PRESS, 1}, {GDK_BUTTON_RELEASE, 3}};
    for (auto [type, button] : clicks) {
        GdkEvent* ev = gdk_event_new(type);
        ev->button.button = button;
        gboolean handled = FALSE;
        g_signal_emit_by_name(icon, type == GDK_BUTTON_PRESS ? "button-press-event" : "button-release-event", ev,
                              &handled);
        gdk_event_free(ev);
    }
    // The notices are posted, so the owner's queue is pumped until both arrive.
    ASSERT_TRUE(uitest::PumpUntil([&] { return owner.Count(WM_TRAY_NOTIFY) == 2; }));
    std::vector<std::pair<WPARAM, LPARAM>> got;
    for (const auto& r : owner.received) {
        if (r.message == WM_TRAY_NOTIFY) got.emplace_back(r.wParam, r.lParam);
    }
    EXPECT_EQ(got, (std::vector<std::pair<WPARAM, LPARAM>>{{10005, 513}, {10005, 517}}));
    ASSERT_TRUE(Shell_NotifyIcon(platform::ui::NIM_DELETE, d));
    EXPECT_EQ(platform::ui::NativeTrayIconForTesting(owner.m_hWnd, 10005), nullptr);
}

G_GNUC_END_IGNORE_DEPRECATIONS

TEST_F(NativeTest, MenuReturnsTheActivatedItemOrZeroWhenDismissed) {
    platform::ui::PopupMenu menu;
    menu.AppendSubMenu("帮助中心").AppendItem(1001, "使用帮助");
    menu.AppendItem(1004, "打开主面板");
    menu.AppendItem(1006, "退出软件");

    std::vector<std::string> labels;
    platform::ui::SetMenuShownHookForTesting([&](void* m) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(m));
        for (GList* c = children; c; c = c->next) {
            labels.push_back(platform::Utf8ToGbk(gtk_menu_item_get_label(GTK_MENU_ITEM(c->data))));
        }
        GtkWidget* quit = GTK_WIDGET(g_list_nth_data(children, 2));
        g_list_free(children);
        // Activation is deferred to an idle callback so it runs inside Track's own loop after the
        // hook returns. The heap pair is freed by that callback.
        g_idle_add(
            [](gpointer pair) -> gboolean {
                auto* p = static_cast<std::pair<GtkWidget*, GtkWidget*>*>(pair);
                gtk_menu_shell_activate_item(GTK_MENU_SHELL(p->first), p->second, TRUE);
                delete p;
                return G_SOURCE_REMOVE;
            },
            new std::pair<GtkWidget*, GtkWidget*>(GTK_WIDGET(m), quit));
    });
    EXPECT_EQ(menu.Track(owner.m_hWnd), 1006u);
    EXPECT_EQ(labels, (std::vector<std::string>{"帮助中心", "打开主面板", "退出软件"}));

    // Deactivating the shell with no item chosen stands for a dismissed menu, so Track returns 0.
    platform::ui::SetMenuShownHookForTesting([](void* m) {
        g_idle_add(
            [](gpointer menu) -> gboolean {
                gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
                return G_SOURCE_REMOVE;
            },
            m);
    });
    EXPECT_EQ(menu.Track(owner.m_hWnd), 0u);
}

// Presses the picker's 确定 a moment after it shows (once it has settled on
// its folder).
void AcceptSoon(void* dialog) {
    g_timeout_add(
        200,
        [](gpointer dlg) -> gboolean {
            gtk_dialog_response(GTK_DIALOG(dlg), GTK_RESPONSE_ACCEPT);
            return G_SOURCE_REMOVE;
        },
        dialog);
}

TEST_F(NativeTest, FolderPickerIsTitledAndReturnsTheChosenFolder) {
    tarvo_test::TempDir dir;
    // The folder name is made UTF-8 for the file system, while the picker's API takes and returns
    // GBK.
    const std::string folder = dir.Path() + "/" + platform::GbkToUtf8("录音");  // UTF-8, as on disk
    std::filesystem::create_directories(folder);
    std::string title;
    platform::ui::SetFolderPickerShownHookForTesting([&](void* d) {
        title = platform::Utf8ToGbk(gtk_window_get_title(GTK_WINDOW(d)));
        // Moves the picker to the new folder before accepting, so the chosen path is that folder.
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), folder.c_str());
        AcceptSoon(d);
    });
    const std::string chosen = platform::ui::BrowseForFolder(reinterpret_cast<uintptr_t>(owner.m_hWnd), "请选择文件夹");
    EXPECT_EQ(title, "请选择文件夹");
    EXPECT_EQ(chosen, platform::Utf8ToGbk(folder));
    // The owner is enabled again once the picker has closed.
    EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));

    platform::ui::SetFolderPickerShownHookForTesting([](void* d) {
        g_idle_add(
            [](gpointer dlg) -> gboolean {
                gtk_dialog_response(GTK_DIALOG(dlg), GTK_RESPONSE_CANCEL);
                return G_SOURCE_REMOVE;
            },
            d);
    });
    // With no owner and a cancelled picker, the result is an empty string.
    EXPECT_EQ(platform::ui::BrowseForFolder(0, "请选择文件夹"), "");

    // Opened at the folder in use and over its owner: accepting at once
    // keeps that folder (in "Recent" there would be nothing to accept).
    GtkWindow* parent = nullptr;
    platform::ui::SetFolderPickerShownHookForTesting([&](void* d) {
        parent = gtk_window_get_transient_for(GTK_WINDOW(d));
        AcceptSoon(d);
    });
    EXPECT_EQ(platform::ui::BrowseForFolder(reinterpret_cast<uintptr_t>(owner.m_hWnd), "请选择文件夹",
                                            platform::Utf8ToGbk(folder)),
              platform::Utf8ToGbk(folder));
    // The picker is transient for the owner's GTK top-level.
    EXPECT_EQ(GTK_WIDGET(parent), gtk_widget_get_toplevel(NativeLayoutOf(owner.m_hWnd)));
}

}  // namespace
