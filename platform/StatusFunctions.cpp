/*
 * Forwards status, coordinate and command-history text to the application's main frame, looking
 * the frame up on every call. The OdString overloads convert through toQString, and the id
 * overload loads the resource string first.
 */
#include "StatusFunctions.h"

#include "ResStrings.h"
#include "ZkApplication.h"
#include "ZkFrameWnd.h"
#include "ZkString.h"

namespace {
ZkFrameWnd* mainFrame() {
  ZkApplication* app = ZkGetApp();
  return app ? app->GetMainWnd() : nullptr;
}
}  // namespace

int ShowStatusText(const QString& text) {
  ZkFrameWnd* w = mainFrame();
  // With no frame the answer is 1, as if the user had not quit, so long work keeps going.
  if (!w) return 1;
  return w->SetStatusText(text) ? 1 : 0;
}
int ShowStatusText(const OdString& text) { return ShowStatusText(toQString(text)); }
int ShowStatusTextId(unsigned stringId) { return ShowStatusText(LoadResString(stringId)); }

int ShowCoordinateText(const QString& text) {
  if (ZkFrameWnd* w = mainFrame()) w->SetCoordinateText(text);
  return 1;
}
int ShowCoordinateText(const OdString& text) { return ShowCoordinateText(toQString(text)); }

void WriteCommandHistory(const QString& text) {
  if (ZkFrameWnd* w = mainFrame()) w->OutputCommandText(text);
}
void WriteCommandHistory(const OdString& text) { WriteCommandHistory(toQString(text)); }
