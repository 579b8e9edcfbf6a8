#pragma once
// Turns the entities of a block (model space, a paper layout, any block) into a
// display list: geometry in world coordinates with colours, layers, linetypes
// and lineweights resolved as the drawing says.
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "OdDbDatabase.h"
#include "OdGiDisplayList.h"
#include "OdGiFont.h"
#include "OdPsPlotStyles.h"

// The key of a database object in display lists and views.
inline std::uint64_t odgiKeyOf(const OdDbObjectId& id) { return reinterpret_cast<std::uint64_t>(id.stub()); }
inline OdDbObjectId odgiIdOfKey(std::uint64_t key) { return OdDbObjectId(reinterpret_cast<OdDbStub*>(key)); }

struct OdGiVectorizeOptions {
  // Paper-space viewports are drawn by views of their own.
  bool skipViewports = true;
  // Bounds against runaway input.
  int maxBlockDepth = 24;
  std::size_t maxPrimitives = 40'000'000;
  std::size_t maxHatchSegments = 400'000;
  std::size_t maxInstances = 200'000;  // MINSERT cells
  // Entities drawn, each time a block reference draws them counted again: past this the
  // regeneration stops (blocks that insert others twice over, level after level).
  std::size_t maxEntityDraws = 2'000'000;
  // A block that references draw alike (the same by-block traits, turn and scale) is drawn
  // once and placed by each reference's matrix; off, every reference draws it entity by
  // entity. The lists are the same either way.
  bool shareBlocks = true;
  // Room made in the list before drawing, as much as the last list made of the same block
  // held (a regeneration); left empty, a start is made from the block's entity count.
  OdGiListSizes room;
  // A list no longer shown (of the same block, as a rule) whose arrays the new list takes
  // over; released when the vectorizer starts.
  OdGiDisplayListPtr reuse;
  // Asked every few thousand entities, on the calling thread only; true stops the regeneration.
  std::function<bool()> cancelled;
  // Blocks of at least threadsFrom entities are drawn in consecutive parts on up to this
  // many threads (0: as many as the machine offers, at most 4) and joined into the list one
  // thread makes, field by field. Drawings with entities whose drawing reads shared state
  // that is not safe to read from several threads are drawn on one.
  int threads = 0;
  std::size_t threadsFrom = 4096;
  // Point display size when $PDSIZE is relative (world units), from the extents.
  double relativePointBase = 0;
  // Plot styles applied to colours and lineweights: 1 colour-dependent, 2 named.
  int plotStyleType = 0;
  OdPsPlotStyleTablePtr plotStyles;
};

class OdGiVectorizer {
 public:
  OdGiVectorizer(OdDbDatabase* db, OdGiFontResolver* fonts, OdGiVectorizeOptions options = {});
  ~OdGiVectorizer();
  OdGiDisplayListPtr vectorizeBlock(const OdDbObjectId& blockId);
  // One entity (used for viewport clip boundaries and by tests).
  void vectorizeEntity(const OdDbEntity* entity, OdGiDisplayList& out);
  // References of the last list drawn by placing a shared drawing of their block.
  std::size_t placedReferences() const;
  // How many threads drew the last list in parts (1: it was drawn on the calling thread).
  std::size_t threadsUsed() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

// Text helpers shared with the layout code.
// Replaces %%c, %%d, %%p, %%nnn and %%% of single-line text; underline/overline toggles
// (%%u, %%o) come back as the control characters 1 and 2.
std::u32string odgiDecodeTextCodes(const std::u16string& text);
