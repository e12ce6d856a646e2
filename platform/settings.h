// The settings the environment gives a run, read once at start-up into one record that every layer
// reads from. Tests set its fields directly and clear it with settings_reset.
#pragma once

#include <array>
#include <string>

#include "platform/printer.h"

// The drives A: to Z: that a DOS name may start with.
constexpr int DriveCount = 26;

struct Settings {
  // The caller's line.
  std::string comdev;            // COMDEV: serial device, fd:N, stdio, tcp:HOST:PORT or unix:PATH
  bool comtelnet = false;        // COMTELNET is ON (any case): the line speaks telnet
  bool comcharset_utf8 = false;  // COMCHARSET is UTF8 (any case): the caller's terminal is UTF-8
  std::string combase;           // COMBASE as written: the port's base address
  std::string comirq;            // COMIRQ as written: the port's interrupt line
  bool no16550 = false;          // NO16550 is ON (any case): the port's FIFO stays off
  // Programs run for the caller and the transfer's result.
  std::string comspec;  // COMSPEC: the command processor (start-up makes it the call's comspec)
  std::string dszlog;   // DSZLOG: the file the transfer driver writes its result line to
  // The host's files and options.
  std::string extuser;   // EXTUSER: the name of the extended user file
  std::string confinfo;  // CONFINFO: the name of the conference file
  std::string pcb;       // PCB: the host's options as written (/BIO ...)
  bool ovcrt = false;    // OVCRT is set to anything: the local screen goes through the BIOS
  // The DOS layer.
  std::string retry_count;                        // RETRY_COUNT as written: how often a shared file is tried
  std::array<std::string, DriveCount> dos_drive;  // DOSDRIVE_A..Z: the folder of each drive
  // Diagnostics and the printers.
  bool vexdebug = false;                      // VEXDEBUG is exactly ON: the capture of the call is kept
  std::string capfile;                        // CAPFILE: the name of that capture
  std::array<std::string, PrinterCount> lpt;  // LPT1..LPT9: the file or device of each printer
};

// The run's settings.
extern Settings settings;

// Fills the settings from the environment; the first thing a program does after its standard streams.
void settings_read_environment();

// Puts every setting back to unset.
void settings_reset();
