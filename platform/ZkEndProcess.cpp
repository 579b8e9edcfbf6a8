/*
 * Ends the process at once after flushing the C and C++ output, and tells whether this process
 * holds clipboard data.
 */
#include "ZkEndProcess.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>
#include <iostream>
#include <unistd.h>

void ZkEndProcess(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::_exit(code);
}

bool ZkOwnsClipboard() {
  // Without a GUI application there is no clipboard, so false.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard && (clipboard->ownsClipboard() || clipboard->ownsSelection());
}
