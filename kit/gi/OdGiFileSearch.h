#pragma once
// Files a drawing refers to by name (raster images, underlays).
#include <string>

#include "ExHostAppServices.h"
#include "OdString.h"

class OdDbDatabase;

// The file a drawing names, found as stored (an absolute path, or one relative to the
// drawing's folder), by its name beside the drawing, or by the host's search for that
// kind of file; empty when it is found nowhere. "\" in stored names separates folders.
std::u16string odgiFindReferencedFile(OdDbDatabase* db, const OdString& stored, OdDb::FindFileHint hint);
// The file name of a stored path, without its folders.
std::u16string odgiFileNameOf(const OdString& stored);
