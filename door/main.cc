// zelvan: the download door. The host runs it with CONFIG_FILE SYSTEM_DIR [LOCAL | mode].
#include "door/door_flow.h"
#include "kit/startup/startup.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  process_fill_standard_streams();
  if (answer_info_request(argc, argv, {"zelvan", ZELVAN_VERSION})) return 0;
  program_init(argc, argv);
  door_main();
}
