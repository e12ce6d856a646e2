// Display files, interim form: the named file's lines are shown through
// show_line with their macros expanded; an empty name or a file that cannot be
// opened shows nothing. There is no paging yet: the lines go non-stop, and only a
// caller's Ctrl-K (output aborted) or the end of the call (a lost carrier, say)
// ends the display early, at the next line. Paging through the More pager, the
// graphics, language and security-level variants, the $NOMACS$ and $HELPFILE$
// directives, help topics and result reports come with the full form.
#include "kit/display/display_file.h"

#include "kit/console/output.h"
#include "kit/console/text_file.h"
#include "kit/console/time_limits.h"
#include "kit/startup/door_state.h"

void display_file(std::string_view name, std::int16_t kind) {
  (void)kind;  // every kind shows its lines the same way for now
  if (name.empty()) return;
  KitTextFile file;
  kit_text_assign(file, name);
  if (!kit_text_reset(file)) return;
  ShortString line;
  // The minutes left are refreshed after each line as a page decision would, for the prompt that follows.
  const std::int16_t saved = door.line_counter;
  while (kit_text_read_line(file, line)) {
    door.line_counter = NonStop;
    show_line(text_of(line));
    minutes_remaining();
    if (door.line_counter >= Aborted || door.logoff) break;
  }
  if (door.line_counter < Aborted) door.line_counter = saved;
  kit_text_close(file);
}

void show_display(std::string_view name) { display_file(name, 1); }
