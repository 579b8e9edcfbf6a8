#pragma once
// Takes a DWG file apart with the reader's container code and gives what the container
// writer needs to put it together again: an instrument for testing the writers on real
// files before the object encoder exists.
#include "DwgContainerWriter.h"
#include "DwgFile.h"

// The logical sections of an opened file, as they are stored. Raises OdError when the
// preview or an object can not be taken out.
zdwg::DwgContainerInput dwgRepackInput(zdwg::DwgFile& file);
