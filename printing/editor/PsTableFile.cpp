/*
 * Loads the "PlotStyleServices" module on each call and uses it either to parse a stream into a
 * table or to serialize a table into a file. Reading reports failure through the optional why
 * string. Writing goes through odWriteFileAtomically and reports failure with a message box.
 */
#include "PsTableFile.h"

#include "OdModules.h"
#include "ResStrings.h"
#include "ZkMessageBox.h"
#include "ZkString.h"
#include "ZkWriteFailure.h"

namespace {

OdPsPlotStyleServicesPtr services() {
  return OdPsPlotStyleServicesPtr::cast(odrxDynamicLinker().loadModuleByName(u"PlotStyleServices", false));
}

}  // namespace

OdPsPlotStyleTablePtr PsReadTableFile(const QString& path, QString* why) {
  try {
    ExSystemServices* system = odrxSystemServices();
    // Opens the file through the system services when they exist, and opens it directly otherwise.
    OdStreamBufPtr stream = system ? system->openFileStream(toOdString(path), Oda::kFileRead)
                                   : OdStreamBufPtr(OdFileStream::open(toOdString(path), Oda::kFileRead));
    OdPsPlotStyleTablePtr table = services()->readPlotStyleFile(stream.get());
    // A read that returns no table without throwing gets a fixed resource message; a thrown error
    // supplies its own description below.
    if (!table && why) *why = LoadResString(41903);
    return table;
  } catch (const OdError& e) {
    if (why) *why = toQString(e.description());
  }
  return {};
}

bool PsWriteTableFile(const OdPsPlotStyleTable& table, const QString& path) {
  try {
    OdPsPlotStyleServicesPtr module = services();
    // The module is loaded before the file is written; the writer fills the stream that
    // odWriteFileAtomically supplies.
    odWriteFileAtomically(toOdString(path), [&](OdStreamBuf& s) { module->writePlotStyleFile(&s, &table); });
    return true;
  } catch (const OdError& e) {
    const QString cause = ZkWriteFailureText(e);
    // The path and a cause fill the message's placeholders; the cause is ZkWriteFailureText when
    // it is non-empty, and the error's own description otherwise.
    ZkMessageBox(LoadResString(41902).arg(path, cause.isEmpty() ? toQString(e.description()) : cause), MB_OK | MB_ICONERROR, 41902);
  }
  return false;
}
