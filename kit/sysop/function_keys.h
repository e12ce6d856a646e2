// The sysop function keys.
#pragma once

// Handles an extended local key whose first byte (0) has been read; reads its scan code.
void sysop_function_key();
