#pragma once
// Typed commands: the command table, the dispatcher and the zoom prompt. A completed
// command-window line becomes a command id sent to the main frame, exactly as if the
// ribbon button or menu item had been chosen.
#include <QString>
#include <map>

#include "OdString.h"

class ZkFrameWnd;

using CommandTable = std::map<OdString, int, OdStringLessNoCase>;

// The table rows (name upper-case, command number).
void FillCommandTable(CommandTable& table);

// The dispatcher's state, kept by the application object.
struct TypedCommandState {
  CommandTable& commands;
  int& lastCommand;
  bool& zoomPromptPending;
};

// Upper-cases the text and looks it up; -1 when the name is not in the table.
int LookupCommand(const CommandTable& table, const QString& text);
// A completed line (without its terminator); nothing happens without a frame.
void ExecuteCommandLine(TypedCommandState state, ZkFrameWnd* frame, const QString& text);
// The answer to the zoom prompt.
void ExecuteZoomOption(TypedCommandState state, ZkFrameWnd* frame, const QString& text);

// The same through the application object and its main window.
int LookupCommand(const QString& text);
void ExecuteCommandLine(const QString& text);
void ExecuteZoomOption(const QString& text);
