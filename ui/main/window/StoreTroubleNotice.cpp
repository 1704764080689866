/*
 * Builds the message-box text for a store report and carries reports to the main window.
 * StoreTroubleText picks fixed wording by report kind, or else by the damaged file's base name and
 * whether it was moved aside. ListenForStoreTrouble registers a callback that builds the text
 * where the report is made and posts it.
 */
#include "ui/main/window/StoreTroubleNotice.h"

#include "platform/ui/MessagePayload.h"
#include "platform/ui/MessageQueue.h"

namespace {

std::string BaseName(const std::string& path)
{
    // Only '/' separates: "data/a.ini" gives "a.ini", and a name with no slash comes back whole.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string StoreTroubleText(const StoreTroubleReport& report)
{
    // The box holds three short lines; the folder's path is in the log.
    if (report.kind == StoreTrouble::kUnwritable)
        return "数据文件夹无法写入(只读或磁盘已满),\r\n通话记录、通讯录和设置的更改\r\n将不能保存。";
    if (report.kind == StoreTrouble::kSettingUnwritable)
        return "设置文件无法写入(只读或磁盘已满),\r\n更改的设置将不能保存。";
    if (report.kind == StoreTrouble::kRecordingUnwritable)
        return "录音文件夹无法写入(只读或磁盘已满),\r\n无法录音。";

    const std::string name = BaseName(report.file);
    // A name of exactly ".ini" fails the length test and takes the contacts wording; an empty
    // aside means the file could not be moved.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ini") == 0) {
        const std::string what = "设置文件 " + name + " 已损坏, 无法读取,\r\n";
        if (report.aside.empty())
            return what + "也无法移开,\r\n其中的设置将不能保存。";
        return what + "已另存为 " + BaseName(report.aside) + ",\r\n其中的设置已恢复为默认值。";
    }
    const bool login = name == "logininfo.db";
    const std::string what = login ? "登录记录文件已损坏, 无法读取,\r\n" : "通讯录文件已损坏, 无法读取,\r\n";
    if (report.aside.empty())
        return what + "也无法移开,\r\n" + (login ? "登录记录将不能保存。" : "新的通话记录将不能保存。");
    return what + "已另存为 " + BaseName(report.aside) + ",\r\n" +
           (login ? "请重新输入帐号和密码。" : "新的通话记录将照常保存。");
}

void ListenForStoreTrouble(HWND mainWindow)
{
    if (!mainWindow) {
        store_trouble_listen(nullptr);
        return;
    }
    store_trouble_listen([mainWindow](const StoreTroubleReport& report) {
        ::PostMessage(mainWindow, kMsgStoreTrouble, 0, 0,
                                  platform::ui::MakeTextPayload(StoreTroubleText(report)));
    });
}
