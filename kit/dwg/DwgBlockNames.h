#pragma once
// How DWG files name blocks whose names carry a number: paper layouts are stored as
// "*Paper_Space" and anonymous blocks as "*D", "*T", "*U"... in the block record, and
// the BLOCK line carries the number (or, for a dynamic block's copy, the true name).
#include <cstdint>

#include "OdDbSymbolTable.h"

namespace zdwg {

// The record name a file stores for a block: "*D4" → "*D", "*Paper_Space2" →
// "*Paper_Space"; other names as they are.
OdString dwgStoredBlockName(const OdString& name);

// The name of a block's BLOCK line: the true name read from a file for an anonymous
// copy of a dynamic block, otherwise the block's name.
OdString dwgBlockLineName(const OdDbBlockTableRecord& block);

// Gives stored names their numbers after reading: from the BLOCK line where it carries
// one that is free, otherwise the block's place among the blocks other than the spaces.
void dwgNameStoredBlocks(OdDbSymbolTable& blocks, std::uint64_t modelSpace, std::uint64_t paperSpace);

}  // namespace zdwg
