/*
 * Turns a completed command line into an action. The text is upper-cased and looked up in a
 * case-insensitive table that maps names to command numbers, and most numbers map to a frame
 * command id that is sent to the main window. Quit, zoom and cancel are handled here. Zoom sets a
 * pending flag so that ExecuteZoomOption reads the next line as a zoom letter. The dispatcher
 * state is a set of references into the application settings, so every assignment made through it
 * persists between lines.
 */
#include "TypedCommands.h"

#include <QPointer>
#include <QTimer>

#include "ResStrings.h"
#include "AppSettings.h"
#include "ZkFrameWnd.h"
#include "ZkString.h"

namespace {

// Command number -> command id sent to the main frame (numbers 4, 9 and 10 act themselves).
unsigned CommandIdOf(int number) {
  switch (number) {
    case 0: return 32781;   // the maker's web site
    case 1: return 57664;   // About
    case 2: return 220;     // Options
    case 3: return 32804;   // layer manager
    case 5: return 57602;   // close the active document
    case 6: return 57604;   // Save As
    case 7: return 57601;   // Open
    case 8: return 32799;   // pan
    case 11: return 32780;  // browse the drawing
    default: return 0;
  }
}

unsigned ZoomAnswerId(const QString& upper) {
  if (upper == QLatin1String("A")) return 32802;
  if (upper == QLatin1String("I")) return 32800;
  if (upper == QLatin1String("O")) return 32801;
  if (upper == QLatin1String("W")) return 32798;
  if (upper == QLatin1String("P")) return 32813;
  return 0;
}

constexpr int kZoom = 9;
constexpr int kCancel = 10;

// The references point into the settings object, so the caller must already have checked that
// AppSettings() is not null, as the wrappers below do.
TypedCommandState AppState() {
  CAppSettings* app = AppSettings();
  return {app->m_mapCommands, app->m_nLastCommand, app->m_bZoomPromptPending};
}

ZkFrameWnd* AppFrame() {
  CAppSettings* app = AppSettings();
  return app ? app->GetMainWnd() : nullptr;
}

}  // namespace

void FillCommandTable(CommandTable& table) {
  static const struct { const char16_t* name; int number; } kRows[] = {
      {u"?", 0},      {u"HELP", 0},   {u"ABOUT", 1},  {u"OPTIONS", 2}, {u"LAYER", 3},
      {u"QUIT", 4},   {u"CLOSE", 5},  {u"SAVEAS", 6}, {u"OPEN", 7},    {u"P", 8},
      {u"PAN", 8},    {u"Z", 9},      {u"ZOOM", 9},   {u"CANCEL", 10}, {u"VIEW", 11},
  };
  // Cleared first, so a refill leaves no rows from an earlier table.
  table.clear();
  for (const auto& r : kRows) table[OdString(r.name)] = r.number;
}

int LookupCommand(const CommandTable& table, const QString& text) {
  auto it = table.find(toOdString(text.toUpper()));
  return it == table.end() ? -1 : it->second;
}

void ExecuteCommandLine(TypedCommandState state, ZkFrameWnd* frame, const QString& text) {
  if (!frame) return;
  // While the zoom prompt is open, the line is a zoom answer rather than a new command;
  // lastCommand stays 9 the whole time.
  if (state.zoomPromptPending && state.lastCommand == kZoom) {
    ExecuteZoomOption(state, frame, text);
    return;
  }
  state.lastCommand = LookupCommand(state.commands, text);
  // The empty prompt echoes the line and restores the normal prompt before the command runs, which
  // is why the zoom case can replace it right after.
  frame->SetCommandPrompt(QString());
  switch (state.lastCommand) {
    case 4: {
      // A posted close request, as from the close button.
      QPointer<ZkFrameWnd> target(frame);
      // Deferred to the event loop, so the close runs after this line's handling returns; the
      // QPointer skips it if the frame is gone by then.
      QTimer::singleShot(0, frame, [target] { if (target) target->close(); });
      break;
    }
    case kZoom:
      state.zoomPromptPending = true;
      frame->SetCommandPrompt(LoadResString(393));
      break;
    case kCancel:
      frame->OutputCommandText(LoadResString(392));
      state.zoomPromptPending = false;
      break;
    case -1:
      frame->OutputCommandText(LoadResString(391));
      break;
    default:
      // For example, "layer" upper-cases to LAYER, which is number 3, and sends 32804.
      if (unsigned id = CommandIdOf(state.lastCommand)) frame->SendCommand(id);
      break;
  }
}

void ExecuteZoomOption(TypedCommandState state, ZkFrameWnd* frame, const QString& text) {
  if (!frame) return;
  QString upper = text.toUpper();
  if (unsigned id = ZoomAnswerId(upper)) {
    state.zoomPromptPending = false;
    frame->SetCommandPrompt(QString());
    frame->SendCommand(id);
  } else if (LookupCommand(state.commands, upper) == kCancel) {
    frame->OutputCommandText(LoadResString(392));
    frame->SetCommandPrompt(QString());
    state.zoomPromptPending = false;
  } else {
    // Any other answer repeats the zoom prompt and leaves it pending, so "x" followed by "w" still
    // ends by sending the W answer's id.
    frame->SetCommandPrompt(LoadResString(393));
  }
}

int LookupCommand(const QString& text) {
  CAppSettings* app = AppSettings();
  return app ? LookupCommand(app->m_mapCommands, text) : -1;
}

void ExecuteCommandLine(const QString& text) {
  if (AppSettings()) ExecuteCommandLine(AppState(), AppFrame(), text);
}

void ExecuteZoomOption(const QString& text) {
  if (AppSettings()) ExecuteZoomOption(AppState(), AppFrame(), text);
}
