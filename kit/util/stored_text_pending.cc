// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/util/stored_text.h"

std::string_view stored_view(const StoredText& p) { return {}; }
void savestr(StoredText& p, std::string_view text) {}
void appendstr(StoredText& p, std::string_view text) {}
void freestr(StoredText& p) {}
