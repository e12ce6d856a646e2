// The sysop chat: the sysop and the caller type into one conversation.
#pragma once

// Runs a chat until the sysop presses ESC or the call ends (F10).
void sysop_chat();
