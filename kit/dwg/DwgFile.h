#pragma once
// The DWG container: finds and unpacks the sections of R13 to 2018 files, without
// decoding any drawing objects.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DwgBits.h"

namespace zdwg {

struct DwgClass {
  int number = 0;
  int proxyFlags = 0;
  OdString appName, cppName, dxfName;
  bool wasZombie = false;
  int itemClassId = 0;  // 0x1F2 entities, 0x1F3 objects
  bool isEntity() const { return itemClassId == 0x1F2; }
};

struct DwgObjectLoc {
  std::uint64_t handle;
  std::uint64_t offset;  // into objectData()
};

// A bounded view of section bytes with where they came from.
struct DwgSection {
  std::vector<std::uint8_t> data;
  bool present = false;
};

// One stored object: its bit data (type, handle, data, strings and handles) without
// the size fields in front and the CRC behind.
struct DwgObjectSpan {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;               // bytes of data
  std::uint64_t handleStreamBits = 0; // R2010+: the size of the handle stream at the end
  bool crcOk = false;
};

class DwgFile {
 public:
  // Opens the container over bytes that outlive this object. Raises OdError:
  // eNotSupportedDwgVersion, eDwgFileIsEncrypted, eBadDwgHeader, eDwgCRCError,
  // eDwgObjectImproperlyRead for damaged data.
  void open(const std::uint8_t* data, std::size_t size);
  // Only the parts needed for the preview (no header, classes or objects).
  void openForPreview(const std::uint8_t* data, std::size_t size);

  DwgVer version() const { return m_ver; }
  int maintVersion() const { return m_maint; }
  OdCodePageId codePage() const { return m_codePage; }

  // The header variable data (between the size and the CRC), checked against its CRC.
  const std::vector<std::uint8_t>& headerData() const { return m_header; }
  const std::vector<DwgClass>& classes() const { return m_classes; }
  // The class data as stored (between the size and the CRC), for writing it back.
  const std::vector<std::uint8_t>& classData() const { return m_classData; }
  // R13-R15: the bytes a section locator (0..5) points at; empty when absent or outside the file.
  std::vector<std::uint8_t> locatorData(int no) const;
  const std::vector<DwgObjectLoc>& objectMap() const { return m_objectMap; }
  // The bytes object offsets point into (the whole file before R2004).
  const std::uint8_t* objectData() const { return m_streaming ? nullptr : m_objects.empty() ? m_file : m_objects.data(); }
  std::size_t objectDataSize() const {
    return m_streaming ? static_cast<std::size_t>(m_objectSection.size) : m_objects.empty() ? m_size : m_objects.size();
  }
  // The object stored at an offset of the object data; raises eDwgObjectImproperlyRead
  // when its sizes point outside the data, or when it lies in a damaged page and its own
  // CRC does not hold. The span holds until the next call.
  DwgObjectSpan objectAt(std::uint64_t offset) const;
  DwgObjectSpan objectAt(std::uint64_t offset);
  // Frees the unpacked object data (R2004+) once every object is read; objectAt raises
  // eDwgObjectImproperlyRead after it.
  void releaseObjectData();
  // Asked before open, for a reader that asks each object of the map once, in any order:
  // the object section of R2004 and later files is unpacked a page at a time as objects in
  // it are wanted, and each page freed once the objects the map starts in it are read.
  // What reading notes of the pages is the same; objectData() is null while it lasts.
  // Files whose pages overlap, or whose object map needs repair, are unpacked whole.
  void streamObjects() { m_streamObjects = true; }
  // What recovery did: pages that failed to unpack or failed their checksum (their objects
  // count only when their own CRC holds), and objects found by scanning the object data
  // where the object map was damaged.
  int pagesDamaged() const { return m_pagesDamaged; }
  int objectsRecovered() const { return m_recovered; }
  // Sections found again by their own marks where the file's maps to them were lost: the
  // page and section maps of R2004+ (from the data pages' headers), the section locators of
  // R13-R15 (from the sections' sentinels and the object map's framing).
  int sectionsRebuilt() const { return m_sectionsRebuilt; }
  // Whether the header variables failed their CRC or were unpacked from a damaged page
  // (headerData() is then empty when they could not be found at all).
  bool headerDamaged() const { return m_headerDamaged; }
  // Handles from the second header (R13-R15), index 0 is the handle seed.
  const std::vector<std::uint64_t>& secondHeaderHandles() const { return m_secondHandles; }
  bool hasSecondHeader() const { return m_hasSecondHeader; }
  // The preview section as it is stored, beginning at its start sentinel, and the
  // file address that sentinel has (image addresses inside are absolute).
  const std::vector<std::uint8_t>& previewData() const { return m_preview; }
  // Hands the preview section over (previewData() is empty after).
  std::vector<std::uint8_t> takePreviewData() {
    std::vector<std::uint8_t> v = std::move(m_preview);
    m_preview.clear();
    return v;
  }
  std::uint64_t previewBase() const { return m_previewBase; }
  // Asked before open: a 2007 file's preview section (coded and packed page by page) is
  // not unpacked while the file opens but kept as stored, apart from the file, for
  // unpacking when it is first wanted (previewData() stays empty then).
  void keepPreviewPacked() { m_keepPreviewPacked = true; }
  // The preview section kept so: its pages copied from the file with the maps that lead to
  // them; null when the file has none or it was unpacked.
  // readSection("AcDb:Preview") of it gives what previewData() would have held.
  const std::shared_ptr<DwgFile>& packedPreview() const { return m_packedPreview; }
  // MEASUREMENT from the template data (0 English, 1 metric); -1 when the file has none.
  int measurement() const { return m_measurement; }
  // Counters of problems that did not stop reading.
  int crcWarnings() const { return static_cast<int>(m_warnings.size()); }
  const std::vector<std::string>& warnings() const { return m_warnings; }
  int rsUncorrected() const { return m_rsBad; }
  // Names of the sections found (R2004+), for diagnosis.
  std::vector<std::string> sectionNames() const;
  // Where the pages of a named section sit in the file (R2004+), for diagnosis; R13-R15:
  // the locator's range for "header", "classes" and "map"; R2004 and later but R2007:
  // "page map" and "section map" give the system pages.
  struct PageLoc {
    std::uint64_t address = 0, size = 0;
  };
  std::vector<PageLoc> sectionPages(const std::string& name) const;

  // Reads a named section (R2004+); empty when absent.
  std::vector<std::uint8_t> readSection(const std::string& name);

 private:
  struct Page {
    std::int64_t id = 0;
    std::uint64_t address = 0;
    std::uint64_t size = 0;
  };
  struct SectionPage {
    std::uint64_t pageId = 0;
    std::uint64_t dataSize = 0;   // compressed size
    std::uint64_t offset = 0;     // within the section
    std::uint64_t uncompSize = 0; // R2007
    std::uint64_t pageSize = 0;   // R2007: size in the file
  };
  struct SectionDesc {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t maxSize = 0;
    int compressed = 0;
    int encrypted = 0;
    int encoding = 0;  // R2007
    std::vector<SectionPage> pages;
  };

  void readSignature();
  void openR13();
  void openR2004();
  void openR2007();
  void readR2004Maps();
  // R2004+ (not R2007) without a readable page or section map: the data pages found by
  // their headers, grouped by section number, named by what their first page holds.
  // False when no header and object sections could be made up (DwgRecoverSections.cpp).
  bool rebuildR2004Maps();
  void resetSectionsRead();
  // R13-R15: locators that do not lead to their sections are replaced by the sections
  // found by their sentinels (header, classes) and the object map by its framing.
  void checkR13Locators();
  bool findR13ObjectMap(std::uint64_t from, std::uint64_t& at, std::uint64_t& size) const;
  void readR2007Maps();
  void readNamedSections();
  std::size_t sentinelFramed(const std::uint8_t* p, std::size_t n, const std::uint8_t* sentinel, std::uint32_t& size,
                             const char* notFound, const char* pastEnd, const char* crcWarning);
  void parseHeaderSection(const std::uint8_t* p, std::size_t n);
  void parseClasses(const std::uint8_t* p, std::size_t n);
  void parseClassesKeepingWhatReads(const std::uint8_t* p, std::size_t n, bool pageDamaged);
  void parseObjectMap(const std::uint8_t* p, std::size_t n);
  // Where the object map is damaged, finds the objects it lost by scanning the object
  // data (DwgRecover.cpp).
  struct MapSection {
    std::size_t begin = 0, end = 0;  // entries of m_objectMap
    bool crcOk = true;
  };
  void repairObjectMap(const std::vector<MapSection>& sections, bool truncated);
  // The size fields of the object at offset: its data begins start bytes further on and
  // holds size bytes. False when they do not fit the data; never raises.
  bool frameAt(std::uint64_t offset, std::size_t& start, std::uint32_t& size, std::uint64_t& handleStreamBits) const;
  // The same of the object at p, with left bytes of object data from there on (p holds at
  // least the first 16 of them, or all when fewer).
  bool frameIn(const std::uint8_t* p, std::size_t left, std::size_t& start, std::uint32_t& size,
               std::uint64_t& handleStreamBits) const;
  // Whether offset holds a whole object, by its type, its handle and its CRC; the bytes
  // summed for the CRC are taken from crcBudget when given (false when it runs out).
  bool probeObject(std::uint64_t offset, std::uint64_t& handle, std::uint64_t& end,
                   std::uint64_t* crcBudget = nullptr) const;
  bool inDamagedPage(std::uint64_t begin, std::uint64_t end) const;
  // Byte ranges of the object data that are not read from the file: the section locators
  // of R13-R15 files point at the header, classes and map inside it.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> nonObjectRanges() const;
  void parseSecondHeader(std::uint64_t at);
  void parseTemplate(const std::uint8_t* p, std::size_t n);
  void readOptionalSections();
  // The checks of a section that come before its pages are read; raises OdError.
  void checkSection(const SectionDesc& sd) const;
  // A file object over copies of the pages of one section, which reads that section as
  // this one does (2007 files: the page headers of the others are masked with their
  // addresses, which the copies do not keep).
  std::shared_ptr<DwgFile> detachSection(const SectionDesc& sd) const;
  std::vector<std::uint8_t> readR2007SysPage(std::uint64_t address, std::uint64_t compSize, std::uint64_t uncompSize,
                                             std::uint64_t factor);
  const SectionDesc* findSection(const std::string& name) const;
  using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  // Reads a section; the byte ranges its damaged pages cover go to damaged.
  std::vector<std::uint8_t> readSection(const std::string& name, Ranges* damaged);
  // Unpacks one page to its place (where its offset in the section goes; the section holds
  // sectionSize bytes) through scratch; false when it failed its checksum or parity. Pages
  // but those of 2007 files may be given no place: scratch then holds what the page gives
  // the section. Raises OdError when it could not be read. It changes nothing else
  // in the file object: what a page noted comes back in notes.
  struct PageNotes {
    int rsBad = 0;         // code words the parity could not mend
    bool badSum = false;   // its checksum failed
  };
  bool readDataPage(const SectionDesc& sd, const SectionPage& sp, std::uint8_t* place, std::uint64_t sectionSize,
                    std::vector<std::uint8_t>& scratch, PageNotes& notes) const;
  // Counts what a page read noted: parity and checksums, and when it failed, its part of
  // the section as damaged.
  void notePage(const SectionDesc& sd, const SectionPage& sp, bool ok, const PageNotes& notes, Ranges* damaged);
  // An R2004+ data page header at a file address, unmasked; false when there is none or
  // its data runs past the file.
  struct DataPageHeader {
    std::uint8_t raw[32];
    std::uint32_t section = 0, csize = 0;
    std::uint64_t start = 0;
  };
  bool dataPageAt(std::uint64_t addr, DataPageHeader& ph) const;
  bool dataPageSumOk(std::uint64_t addr, const DataPageHeader& ph) const;
  bool r21HeaderChecksHold(const std::vector<std::uint8_t>& block, std::vector<std::uint8_t> fh) const;
  void warn(const char* what) { if (m_warnings.size() < 100) m_warnings.emplace_back(what); }

  const std::uint8_t* m_file = nullptr;
  std::size_t m_size = 0;
  DwgVer m_ver = DwgVer::R2000;
  int m_maint = 0;
  OdCodePageId m_codePage = CP_ANSI_1252;
  std::uint32_t m_previewAddr = 0;
  std::vector<std::uint8_t> m_header;
  std::vector<DwgClass> m_classes;
  std::vector<std::uint8_t> m_classData;
  std::vector<DwgObjectLoc> m_objectMap;
  std::vector<std::uint8_t> m_objects;
  bool m_objectsReleased = false;
  std::vector<std::uint64_t> m_secondHandles;
  bool m_hasSecondHeader = false;
  int m_measurement = -1;
  std::vector<std::uint8_t> m_preview;
  std::uint64_t m_previewBase = 0;
  bool m_keepPreviewPacked = false;
  // The object section read a page at a time (streamObjects, DwgObjectPages.cpp).
  struct ObjectPage {
    std::uint64_t begin = 0, size = 0;  // its part of the section
    std::size_t index = 0;              // in the section's page list
    std::size_t starts = 0;             // objects the map starts in it, not yet asked for
    std::vector<std::uint8_t> bytes;    // unpacked; empty while not held
  };
  // The bytes of the section a page unpacks to (from its offset on).
  std::uint64_t pagePart(const SectionDesc& sd, const SectionPage& sp) const;
  bool setUpObjectPages();
  void countObjectStarts();
  ObjectPage* objectPageAt(std::uint64_t offset);
  const std::uint8_t* objectBytes(std::uint64_t at, std::size_t n);
  void unpackObjectPage(ObjectPage& page);
  void unpackWholeObjectSection();
  void finishObjectPages();
  bool m_streamObjects = false;
  bool m_streaming = false;
  SectionDesc m_objectSection;
  std::vector<ObjectPage> m_objectPages;  // by their place in the section
  std::vector<char> m_pageNoted;          // by the section's page list
  std::vector<std::size_t> m_pagesDone;   // pages to free at the next object
  std::vector<std::uint8_t> m_joined;     // an object across pages
  std::shared_ptr<DwgFile> m_packedPreview;
  std::vector<std::uint8_t> m_ownBytes;  // what m_file points at, for a detached section
  std::vector<Page> m_pages;  // R2004: indexed by page number; R2007: by page id
  std::vector<SectionDesc> m_sections;
  std::vector<std::string> m_warnings;
  int m_rsBad = 0;
  // Ranges of the object data unpacked from damaged pages (R2004+).
  Ranges m_damaged;
  int m_pagesDamaged = 0;
  int m_recovered = 0;
  int m_sectionsRebuilt = 0;
  bool m_mapSearched = false;  // R13-R15: the object map was found by its framing, not its locator
  PageLoc m_pageMapLoc, m_sectionMapLoc;  // R2004: the system pages, for diagnosis
  bool m_headerDamaged = false;
  bool m_frameCrcOk = true;  // of the last section read by sentinelFramed
  // R13-R15 section locators.
  struct Locator { std::uint32_t seeker = 0, size = 0; bool present = false; };
  Locator m_loc[6];
};

// Sentinels that open and close the sections.
extern const std::uint8_t kSentinelHeaderBegin[16];
extern const std::uint8_t kSentinelHeaderEnd[16];
extern const std::uint8_t kSentinelClassesBegin[16];
extern const std::uint8_t kSentinelClassesEnd[16];
extern const std::uint8_t kSentinelPreviewBegin[16];
extern const std::uint8_t kSentinelPreviewEnd[16];
extern const std::uint8_t kSentinelSecondBegin[16];  // the second header of R13-R15

// The 256-byte sequence that masks the R2004 file header and fills gaps.
const std::uint8_t* dwgMagic();

}  // namespace zdwg
