// The sysop function keys, interim form: the scan code of an extended local key
// is read and dropped, so the key leaves nothing behind in the keyboard; the
// keys' functions come later.
#include "kit/sysop/function_keys.h"

#include "kit/console/local_screen.h"

void sysop_function_key() {
  if (local_key_pressed()) local_read_key();
}
