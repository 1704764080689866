// Everything a window, a page or a worker that talks to windows needs from
// the window core: handles, messages, message maps, timers, modal loops and
// the UI thread. (Drawing lives in the DC, font and image headers.)
#pragma once

#include "platform/ui/CWnd.h"
#include "platform/ui/MessageMap.h"
#include "platform/ui/MessagePayload.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/Timers.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/WinTypes.h"
#include "platform/ui/WindowRegistry.h"
