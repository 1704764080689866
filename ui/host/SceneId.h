// The pages of the main window: the id ShowScene takes and the tab it selects
// on the main panel. Page actions (OpenPage) reuse some of these numbers and
// add their own (3002 free calls, 3005 pay centre, 3030 sign out, ...).
#pragma once

enum SceneId {
    SCENE_HISTORY = 0,
    SCENE_PHONE = 1,
    SCENE_CONTACT = 1000,
    SCENE_MOREDETAIL = 3000,
    SCENE_WEB = 3001,
    SCENE_SIGNON = 3006,
    SCENE_ACCOUNT = 3009,
    SCENE_MESSAGECENTER = 3010,
    SCENE_SYSSETTING = 3011,
    SCENE_LOGIN = 3013,
    SCENE_BINDMOBILE = 3014,
    SCENE_PASSWORD = 3022,
    SCENE_INSERT = 10010,
    SCENE_INSERTFN = 10011,
    SCENE_BINDEMAIL = 10012,
    SCENE_BINDQQ = 10013,
    SCENE_QQVIP = 10014,
    SCENE_BINDSINA = 10015,
    SCENE_BINDRENREN = 10016,
    SCENE_IDEABACK = 10017,
    SCENE_RECALL = 10018,
    SCENE_ACCOUNTCENTER = 10019,
};
