// Finding the programs the door runs: the command processor COMSPEC names,
// and the batch files and programs that command processor runs, all found the
// same way wherever they are looked for (the transfer, the sysop's shell, a
// program run for the caller, jastek-command).
#pragma once

#include <string>
#include <string_view>

// What a lookup found.
enum class ProgramFound {
  Runnable,       // a regular file the door may execute
  NotExecutable,  // a file that exists but cannot be executed
  Missing,        // nothing of that name
};

struct ProgramLookup {
  ProgramFound found = ProgramFound::Missing;
  std::string path;  // the host path found (or, when missing, the name as it was looked for)
};

// The command processor `comspec` names: a path or a DOS name (a drive or '\') as it says; a name
// without a folder in the current folder, then on PATH; every component matched as DOS names are.
ProgramLookup lookup_command_processor(std::string_view comspec);

// The batch file a word names (WORD itself when it ends in .BAT, else WORD.BAT): a path or DOS
// name as it says, else in the current folder, then on PATH, matched without regard to case.
// Empty when there is none.
std::string lookup_batch_file(const std::string& word);

// The executable program a word names: a path as given, else the first match on PATH; empty when none.
std::string lookup_program(const std::string& word);
