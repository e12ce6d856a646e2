// Node status and chat requests.
#pragma once

#include <string_view>

// Creates an empty file (ENDPCB and the like).
void create_empty_file(std::string_view name);

// Looks once for a chat request from another node.
void chat_request_poll();
