// The caller's record of the host's user file; its numbers are MBF numbers (kit/util/mbf_numbers.h).
#pragma once

#include "kit/util/mbf_numbers.h"

void read_user_record();
void write_user_record();

