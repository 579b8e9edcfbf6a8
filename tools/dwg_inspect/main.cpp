// Prints what the DWG container holds: version, sections, classes, object map, preview.
#include <cstdio>
#include <exception>

#include "DwgFile.h"
#include "DwgPreview.h"
#include "OdStreamBuf.h"

int main(int argc, char** argv) {
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    try {
      OdMappedFile mf;
      mf.open(OdString(argv[i]));
      zdwg::DwgFile f;
      f.open(mf.data(), mf.size());
      std::printf("%s: %s maint %d cp %d header %zu classes %zu objects %zu (data %zu) crcwarn %d rsbad %d second %d\n",
                  argv[i], zdwg::dwgSignature(f.version()), f.maintVersion(), int(f.codePage()), f.headerData().size(),
                  f.classes().size(), f.objectMap().size(), f.objectDataSize(), f.crcWarnings(), f.rsUncorrected(),
                  int(f.hasSecondHeader()));
      int bad = 0, failed = 0;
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
