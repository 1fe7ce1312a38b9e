// Posted messages and the message pump.
//
// PostMessageW queues a message (from any thread) and returns at once; it reaches
// the window only when the user-interface thread pumps. SendNotifyMessageW to a
// window of the calling thread is handled at once, as SendMessageW. PumpMessages
// delivers the queued messages in order (also those posted while it runs), then
// paints every window whose paint is pending (parents before children). Messages
// to windows destroyed meanwhile are dropped. Every post is recorded in the call
// log as "PostMessage" with "msg=0x405 wParam=... lParam=...".
//
// The user actions of Input.h pump after each action, as the host's loop would
// before the next input.
//
//   PostMessageW(ramp, 0x400, 0, 0);   // nothing happens yet
//   PumpMessages();                    // the ramp's procedure gets 0x400
#pragma once

#include "platform/base/Win32Types.h"

// FALSE for a handle that names no window.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Answers the number of messages delivered (paints included). A pump stops after
// 100000 messages, so windows that post to each other forever cannot hang it.
int PumpMessages();
// Queued messages not yet delivered.
int PendingMessageCount();
// Drops every queued message without delivering it.
void DiscardPendingMessages();
