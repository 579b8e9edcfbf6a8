// The drawing-file reading of the host services: DXF here, DWG through the
// reader the DWG library installs.
#include "DxfReader.h"
#include "ExHostAppServices.h"

// The reader is chosen from the sniffed kind of the bytes. DWG needs the reader the DWG library
// registered, and is passed an empty password here. Every database returned points back to these
// services and carries the given name.
OdDbDatabasePtr ExHostAppServices::readDrawingBytes(const std::uint8_t* data, std::size_t size, const OdString& name) {
  OdDbDatabasePtr db;
  switch (odDbSniffFileKind(data, size)) {
    case OdDbFileKind::kDxfText:
    case OdDbFileKind::kDxfBinary:
      db = odDxfReadDatabase(data, size, name);
      break;
    case OdDbFileKind::kDwg: {
      OdDbDwgReaderFn reader = odDbDwgReader();
      if (!reader) throw OdError(eNotImplemented, "reading DWG files");
      db = reader(data, size, name, this, OdString());
      if (!db) throw OdError(eInvalidDrawing, name.toUtf8());
      break;
    }
    default:
      // An unnamed buffer is reported as "not a drawing".
      throw OdError(eUnsupportedFileFormat, name.isEmpty() ? std::string("not a drawing") : name.toUtf8());
  }
  db->setHostServices(this);
  db->setFilename(name);
  return db;
}

OdDbDatabasePtr ExHostAppServices::readDrawingFile(const OdString& path, bool allowCPConversion, bool partialLoad,
                                                   unsigned shareMode, const OdString& password) {
  OdMappedFile file;
  file.open(path);
  OdDbDatabasePtr db;
  // DWG is read directly here so that the password reaches the reader. Every other kind goes
  // through readDrawingBytes on the same mapped bytes.
  if (odDbSniffFileKind(file.data(), file.size()) == OdDbFileKind::kDwg) {
    OdDbDwgReaderFn reader = odDbDwgReader();
    if (!reader) throw OdError(eNotImplemented, "reading DWG files");
    db = reader(file.data(), file.size(), path, this, password);
    if (!db) throw OdError(eInvalidDrawing, path.toUtf8());
    db->setHostServices(this);
    db->setFilename(path);
    return db;
  }
  return readDrawingBytes(file.data(), file.size(), path);
}
