#pragma once
// The preview stored in a DWG copy: the drawing's current layout fitted into a small
// picture through the 2D device, packed as the 8-bit bitmap those files hold.
#include <cstdint>
#include <vector>

class OdDbDatabase;

class CDwgPreviewRenderer {
 public:
  // The stored preview's size: the width most drawing files use, and the proportions of
  // the folder list's thumbnail cells, which stretch a preview to fill them.
  static constexpr int kWidth = 256;
  static constexpr int kHeight = 140;

  // Backgrounds (0x00BBGGRR), as the drawing view paints them.
  std::uint32_t m_crModelBackground = 0;
  std::uint32_t m_crPaperBackground = 0xFFFFFF;

  // The packed bitmap; empty when the drawing cannot be drawn. The drawing is left as it was.
  std::vector<std::uint8_t> Render(OdDbDatabase& db) const;
};
