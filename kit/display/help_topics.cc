// Help topics. A help file is a display file whose lines ":NAME" head the
// topics (":ZMODEM BATCH" is the subtopic BATCH of ZMODEM) and are never shown;
// a line starting with '~' is a choice point where the caller names a topic or
// a subtopic of the present one, and "~~" is a pause after which the file is
// shown from its start. A named topic is searched from the start of the file:
// the first header beginning with the name is the one shown, up to the next
// choice point.
#include "kit/display/help_topics.h"

#include "kit/console/output.h"
#include "kit/console/prompts.h"
#include "kit/display/display_state.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/util/text.h"

namespace {

constexpr std::string_view TopicPrompt = "Topic:";
constexpr std::string_view SubtopicPrompt = "] Subtopic:";
constexpr std::string_view NoTopic = "Sorry, help topic not available.";

bool starts_with(const ShortString& line, std::string_view head) {
  return text_of(line).substr(0, head.size()) == head;
}

// A header line naming the searched topic makes it the present one (the whole header's name).
void search_line(DisplayState& d) {
  std::string_view line = text_of(d.line);
  if (line.empty() || line[0] != ':') return;
  std::string_view name = line.substr(1);
  if (name.substr(0, d.topic.length) != text_of(d.topic)) return;
  set_text(d.topic, name, TopicCapacity);
  d.displaying = true;
}

// A choice point: the caller names a topic (or a subtopic); Enter alone ends the help.
void choose_topic(DisplayState& d) {
  ShortString prompt;
  if (d.topic.length == 0) {
    set_text(prompt, TopicPrompt);
  } else {
    set_text(prompt, "[");
    add_text(prompt, text_of(d.topic));
    add_text(prompt, SubtopicPrompt);
  }
  ask_default_none(text_of(prompt));
  if (call.input_line.length == 0) {
    d.count = 0;
    return;
  }
  upcase_text(call.input_line);
  if (d.topic.length > 0) add_char(d.topic, ' ', TopicCapacity);
  add_text(d.topic, text_of(call.input_line), TopicCapacity);
  set_text(call.input_line, "");
  d.displaying = false;
  display_rewind(d);
}

}  // namespace

void help_start(DisplayState& d, std::string_view topic) {
  d.displaying = false;
  set_text(d.topic, topic, TopicCapacity);
}

void help_line(DisplayState& d) {
  if (!d.displaying) {
    search_line(d);
  } else if (starts_with(d.line, "~") && run.logoff) {
    // Once the call is ending no answer comes; a file without line feeds would otherwise
    // rewind for ever, since only a line feed asks the pager.
    d.count = 0;
  } else if (starts_with(d.line, "~~")) {
    wait_for_enter();
    set_text(d.topic, "");
    display_rewind(d);
  } else if (starts_with(d.line, "~")) {
    choose_topic(d);
  } else if (!starts_with(d.line, ":")) {
    put_text(text_of(d.line));
  }
}

void help_miss(DisplayState& d) {
  show_plain_line(NoTopic);
  display_rewind(d);
  set_text(d.topic, "");
  d.displaying = true;
}
