/*
 * Restores numbered block names that the file stores without their number. storedLength and
 * isStored recognise the stored forms, and dwgStoredBlockName strips the number again for writing.
 * dwgBlockLineName picks the name a BLOCK line carries. dwgNameStoredBlocks renames each record in
 * stored form after reading, preferring the number its BLOCK line carries and otherwise using the
 * record's position.
 */
#include "DwgBlockNames.h"

#include <unordered_set>
#include <vector>

namespace zdwg {
namespace {

bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// The length of the stored part of a numbered name ("*D" of "*D4"), 0 for other names.
int storedLength(const OdString& name) {
  // Examples: "*D4" gives 2, "*Paper_Space2" gives 12, "*D" gives 2 because digits are optional,
  // and "*DX" gives 0.
  int n = name.getLength();
  int stem = 0;
  if (n >= 2 && name[0] == u'*' && isLetter(name[1])) stem = 2;
  if (n >= 12 && name.left(12).iEquals(u"*Paper_Space")) stem = 12;
  if (!stem) return 0;
  for (int i = stem; i < n; ++i)
    if (name[i] < u'0' || name[i] > u'9') return 0;
  return stem;
}

// A name as stored: "*D" alone, or "*Paper_Space" for a layout other than the current one.
bool isStored(const OdString& name) {
  return (name.getLength() == 2 && name[0] == u'*' && isLetter(name[1])) || name.iEquals(u"*Paper_Space");
}

}  // namespace

OdString dwgStoredBlockName(const OdString& name) {
  int stem = storedLength(name);
  // A bare stem or an unnumbered name comes back unchanged.
  return stem && stem < name.getLength() ? name.left(stem) : name;
}

OdString dwgBlockLineName(const OdDbBlockTableRecord& block) {
  const OdString& name = block.queryName();
  // The line's name is used only for an anonymous record with a two-character stem whose BLOCK
  // line name does not start with '*'.
  if (storedLength(name) == 2 && block.testAnonymous()) {
    auto begin = OdSmartPtr<OdDbBlockBegin>::tryCast(block.queryBlockBeginId().openObject());
    if (begin && !begin->queryName().isEmpty() && begin->queryName()[0] != u'*') return begin->queryName();
  }
  return name;
}

void dwgNameStoredBlocks(OdDbSymbolTable& blocks, std::uint64_t modelSpace, std::uint64_t paperSpace) {
  struct Stored {
    OdDbBlockTableRecord* block;
    int place;
  };
  std::vector<Stored> stored;
  std::unordered_set<std::u16string> taken;
  std::vector<OdDbObjectPtr> open;
  // place counts every record except the two spaces, so the first other record is place 0.
  int place = 0;
  for (const auto& bid : blocks.queryRecordIds()) {
    std::uint64_t h = bid.queryHandle().value();
    if (h == paperSpace || h == modelSpace) continue;
    auto bo = bid.openObject(OdDb::kForWrite);
    if (auto* b = dynamic_cast<OdDbBlockTableRecord*>(bo.get())) {
      if (isStored(b->queryName())) {
        stored.push_back({b, place});
        open.push_back(bo);
      } else {
        // Stored uppercased so that clashes are found whatever the case.
        taken.insert(b->queryName().upper().str());
      }
    }
    ++place;
  }
  // The numbers the BLOCK lines give first, then places for the rest.
  std::vector<Stored> rest;
  for (const Stored& s : stored) {
    auto begin = OdSmartPtr<OdDbBlockBegin>::tryCast(s.block->queryBlockBeginId().openObject());
    const OdString line = begin ? begin->queryName() : OdString();
    const OdString& name = s.block->queryName();
    // The line's number is taken only when the line is the record's stem followed by digits and
    // that name is still free. Example: record "*D" with line "*D7" becomes "*D7" unless that name
    // is taken.
    if (line.getLength() > name.getLength() && storedLength(line) == name.getLength() &&
        line.left(name.getLength()).iEquals(name) && taken.insert(line.upper().str()).second)
      s.block->changeName(name + line.mid(name.getLength()));
    else
      rest.push_back(s);
  }
  for (const Stored& s : rest) {
    OdString numbered;
    // Counts up from the place until a name is free, and reserves each name it uses: "*U" at place
    // 3 with "*U3" taken becomes "*U4".
    for (int n = s.place;; ++n) {
      numbered = s.block->queryName() + OdString::format("%d", n);
      if (taken.insert(numbered.upper().str()).second) break;
    }
    s.block->changeName(numbered);
  }
}

}  // namespace zdwg
