// Prints what the DWG container holds: version, sections, classes, object map, preview.
#include <cstdio>
#include <exception>

#include "DwgFile.h"
#include "DwgPreview.h"
#include "OdStreamBuf.h"
#include "OdDwgReader.h"
#include <map>
#include <string>

// Each argument is a DWG path handled on its own: any std::exception thrown while opening, reading
// or printing one file gives an ERROR line for that path, counts a failure and moves on to the
// next path.
int main(int argc, char** argv) {
  // Counts files that threw anywhere in their handling; the exit status is 1 if at least one did
  // and 0 otherwise, including when no paths are given.
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    try {
      // The file is mapped once, and the same bytes feed both the container parser here and the
      // database reader further down.
      OdMappedFile mf;
      mf.open(OdString(argv[i]));
      zdwg::DwgFile f;
      f.open(mf.data(), mf.size());
      std::printf("%s: %s maint %d cp %d header %zu classes %zu objects %zu (data %zu) crcwarn %d rsbad %d second %d\n",
                  argv[i], zdwg::dwgSignature(f.version()), f.maintVersion(), int(f.codePage()), f.headerData().size(),
                  f.classes().size(), f.objectMap().size(), f.objectDataSize(), f.crcWarnings(), f.rsUncorrected(),
                  int(f.hasSecondHeader()));
      int bad = 0, failed = 0;
      // objectAt is tried at each map entry's offset; a throw for one object is counted as
      // unreadable instead of ending the file, so the two counts printed below cover the entries
      // that did not read cleanly.
      for (const auto& o : f.objectMap()) {
        try {
          if (!f.objectAt(o.offset).crcOk) ++bad;
        } catch (const std::exception&) {
          ++failed;
        }
      }
      std::printf("  objects with bad CRC %d, unreadable %d\n", bad, failed);
      for (auto h : f.secondHeaderHandles()) std::printf("  second %llx\n", (unsigned long long)h);
      for (const auto& w : f.warnings()) std::printf("  warning %s\n", w.c_str());
      for (const auto& n : f.sectionNames()) std::printf("  section %s\n", n.c_str());
      for (const auto& c : f.classes()) std::printf("  class %d %s\n", c.number, c.dxfName.toUtf8().c_str());
      OdDwgReadReport rep;
      // The same mapped bytes are read a second time, now into database objects; the report
      // collects how many objects were read, dropped or unknown, and the CRC warnings.
      auto db = odDwgReadDatabase(mf.data(), mf.size(), nullptr, &rep);
      std::printf("  read %d dropped %d unknown %d crc %d\n", rep.objectsRead, rep.objectsDropped, rep.unknownObjects, rep.crcWarnings);
      // Opens a symbol table by id and joins its records' names, each followed by a comma, so
      // layers "0" and "WALLS" give "0,WALLS,"; an id that does not open as a table gives an empty
      // string, and records that are not table records are skipped.
      auto names = [&](OdDbObjectId tid) {
        std::string out;
        auto t = tid.openObject();
        if (auto* tab = dynamic_cast<OdDbSymbolTable*>(t.get()))
          for (auto rid : tab->queryRecordIds()) {
            auto r = rid.openObject();
            if (auto* rec = dynamic_cast<OdDbSymbolTableRecord*>(r.get())) out += rec->queryName().toUtf8() + ",";
          }
        return out;
      };
      {
        // One line per block table record: its handle, its name, its layout's handle and how many
        // entities it holds.
        auto t = OdSmartPtr<OdDbSymbolTable>::cast(db->queryBlockTableId().openObject());
        for (auto rid : t->queryRecordIds()) {
          auto r = OdSmartPtr<OdDbBlockTableRecord>::cast(rid.openObject());
          std::printf("  block %s %s layout %s entities %zu\n", rid.queryHandle().ascii().c_str(), r->queryName().toUtf8().c_str(), r->queryLayoutId().queryHandle().ascii().c_str(), r->queryEntityIds().size());
        }
      }
      std::printf("  layers: %s\n  styles: %s\n", names(db->queryLayerTableId()).c_str(), names(db->queryTextStyleTableId()).c_str());
      // Entities of each layout's block are counted by DXF name; std::map keeps the names sorted,
      // so the counts print in alphabetical order, as in " CIRCLE=2 LINE=5", and entities that
      // fail to open are not counted.
      for (auto lid : db->queryLayoutIds()) {
        auto l = OdSmartPtr<OdDbLayout>::cast(lid.openObject());
        std::map<std::string, int> counts;
        auto b = l->queryBlockTableRecordId().openObject();
        if (auto* btr = dynamic_cast<OdDbBlockTableRecord*>(b.get()))
          for (auto e : btr->queryEntityIds()) {
            auto eo = e.openObject();
            if (eo) counts[eo->queryDxfName().toUtf8()]++;
          }
        std::printf("  layout %s [%s -> %s]:", l->queryLayoutName().toUtf8().c_str(), l->queryHandle().ascii().c_str(), l->queryBlockTableRecordId().queryHandle().ascii().c_str());
        for (auto& [k, v] : counts) std::printf(" %s=%d", k.c_str(), v);
        std::printf("\n");
      }
      // The preview is read through a separate file stream on the same path, not from the mapped
      // bytes.
      auto s = OdFileStream::open(OdString(argv[i]));
      OdThumbnailImage img;
      readPreviewImage(s.get(), img);
      std::printf("  preview header %zu bmp %zu wmf %zu png %zu\n", img.header.size(), img.bmp.size(), img.wmf.size(),
                  img.png.size());
    } catch (const std::exception& e) {
      std::printf("%s: ERROR %s\n", argv[i], e.what());
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
