#pragma once
// What reading a drawing met besides the drawing itself. The database keeps it, so that
// the program can tell the user when what it shows is not all the file held.
struct OdDbReadReport {
  int objectsRead = 0;
  int objectsDropped = 0;    // objects whose data could not be decoded or was lost with its page
  int objectsRecovered = 0;  // objects found by scanning the object data past a damaged object map
  int unknownObjects = 0;    // objects of classes kept opaque
  int crcWarnings = 0;       // checksums that did not match
  int pagesSkipped = 0;      // pages that failed to unpack or failed their checksum
  int sectionsRebuilt = 0;   // sections found by their own marks where the file's maps to them were lost
  int valuesRepaired = 0;    // numbers out of range or not numbers, clamped to the range or left out
  int referencesSkipped = 0; // block references left out because they would insert their own block
  // Whether the drawing may lack part of what the file held.
  bool incomplete() const { return objectsDropped > 0 || crcWarnings > 0 || pagesSkipped > 0 || objectsRecovered > 0 ||
                                sectionsRebuilt > 0 || valuesRepaired > 0 || referencesSkipped > 0; }
  // Whether the container itself (its pages, checksums, object data) was damaged.
  bool containerDamaged() const { return objectsDropped > 0 || crcWarnings > 0 || pagesSkipped > 0; }
};
