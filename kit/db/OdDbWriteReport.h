#pragma once
// What writing a drawing left out or changed, because the version written cannot hold it
// or the kit cannot write it. The database keeps the last one, so that the program can
// tell the user what a copy lacks.
#include <map>
#include <string>

struct OdDbWriteReport {
  int objectsWritten = 0;
  // Objects the target version cannot hold (or that the kit cannot write), by class.
  std::map<std::string, int> leftOut;
  int leftOutCount() const {
    int n = 0;
    for (const auto& [name, count] : leftOut) n += count;
    return n;
  }
  // Entities the target version cannot hold as themselves, written as proxy entities
  // that draw them, by class.
  std::map<std::string, int> writtenAsProxy;
  // Tables written as references to the blocks that draw them.
  int tablesAsBlockReferences = 0;
  // Solids, regions and bodies written without their shape, by class: their data is
  // binary, which versions before 2004 cannot hold.
  std::map<std::string, int> writtenEmpty;
  // Objects the writer added because the version needs them (control objects).
  int objectsAdded = 0;
  // Whether the copy lacks or changed anything the user would see.
  bool changed() const { return !leftOut.empty() || !writtenAsProxy.empty() || tablesAsBlockReferences || !writtenEmpty.empty(); }
};
