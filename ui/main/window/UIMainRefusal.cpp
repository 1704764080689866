// A sign-in that the service took and the SIP server refused (403 to the
// REGISTER that follows the sign-in): the password the sign-in page saved,
// with auto-login, is a refused one, and the next start would sign in with it
// by itself and be refused again.
#include "ui/main/window/UIMain.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqsettings.h"
#include "store/zqlogininfo.h"

void UIMain::SignInRefusedBySip()
{
    zqlog_write("UIMain:SIP server refused the password");
    if (gValue.mLoginState == "loginOK") {
        // The row and person.ini were written at the sign-in; person.ini is
        // still this user's until the sign-out below.
        zqlogininfo_forget_refused_password();
        zqperson_write("autologin", "false");
        Logout(true);
    } else {
        LoginCancel();
    }
}
