#pragma once
// Stored layouts of the multileader (class MULTILEADER) and its style (class MLEADERSTYLE).
// A multileader keeps its leaders and content in an embedded annotation context, then its
// own properties; what the database does not keep is read and dropped, and written from
// the properties it stands for (or as the format's defaults).
#include "DwgFiler.h"
#include "OdDbDictionary.h"
#include "OdDbEntity.h"

namespace zdwg {

// Real files disagree with each other on two points of the multileader's layout: whether
// 2010 and later keep the block labels, and whether the context opens with the header of
// a scale context (its version, two flags and the scale). Readers try the forms in turn.
struct DwgMLeaderForm {
  bool labelsAlways = false;
  bool contextHeader = false;
};

// The block content's transform as stored: rotation in its plane, the plane to world,
// scaling, then the move to its position, row by row.
inline std::vector<double> dwgMLeaderBlockMatrix(const OdDbMLeader& m) {
  OdGeMatrix3d x = OdGeMatrix3d::translation(m.queryBlockPosition() - OdGePoint3d::kOrigin) *
                   OdGeMatrix3d::scaling(m.queryBlockScale()) * OdGeMatrix3d::planeToWorld(m.queryNormal()) *
                   OdGeMatrix3d::rotation(m.queryBlockRotation(), OdGeVector3d::kZAxis);
  std::vector<double> v;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) v.push_back(x.entry[r][c]);
  return v;
}

// A reference the database keeps elsewhere or not at all: written from id, read and dropped.
template <class F>
void layoutWrittenHandle(F& f, const OdDbObjectId& id, std::uint8_t code) {
  if constexpr (F::kReading) {
    std::uint64_t dropped = 0;
    f.Hv(dropped, code);
  } else {
    f.H(id, code);
  }
}

// One leader line of a leader root.
template <class F>
void layoutMLeaderLine(F& f, OdDbMLeader& m, OdDbMLeaderLine& line) {
  layoutCountedList(f, line.vertices, 6, [&](OdGePoint3d& p) { f.P3BD(p); });
  // Breaks: a segment index and the start and end points of each gap.
  int breaks = 0;
  f.countBL(breaks, 4);
  for (int b = 0; b < breaks; ++b) {
    std::int32_t segment = 0;
    f.BL(segment);
    int pairs = 0;
    f.countBL(pairs, 12);
    for (int k = 0; k < pairs; ++k) {
      OdGePoint3d a, e;
      f.P3BD(a);
      f.P3BD(e);
    }
  }
  f.BL(line.index);
  if (f.v2010()) {
    // The line's own look; the flags say none of it overrides the entity's.
    std::int32_t type = m.queryLeaderLineType(), weight = m.queryLeaderLineWeight(), overrides = 0;
    OdCmColor color = m.queryLeaderLineColor();
    double arrowSize = m.queryArrowSize();
    f.BS(type);
    f.CMC(color);
    layoutWrittenHandle(f, m.queryLeaderLineTypeId(), kHardPtr);
    f.BL(weight);
    f.BD(arrowSize);
    layoutWrittenHandle(f, m.queryArrowSymbolId(), kHardPtr);
    f.BL(overrides);
  }
}

// One leader root: where it meets the content, its dogleg and its lines.
template <class F>
void layoutMLeaderRoot(F& f, OdDbMLeader& m, OdDbMLeaderRoot& r) {
  bool contentValid = true, unknown = true;
  f.B(contentValid);
  f.B(unknown);
  f.P3BD(r.connectionPoint);
  f.V3BD(r.direction);
  int breaks = 0;
  f.countBL(breaks, 12);
  for (int i = 0; i < breaks; ++i) {
    OdGePoint3d a, e;
    f.P3BD(a);
    f.P3BD(e);
  }
  f.BL(r.index);
  f.BD(r.doglegLength);
  layoutCountedList(f, r.lines, 8, [&](OdDbMLeaderLine& line) { layoutMLeaderLine(f, m, line); });
  if (f.v2010()) {
    std::int16_t direction = static_cast<std::int16_t>(m.queryTextAttachmentDirection());
    f.BS(direction);
  }
}

// The text content of the context.
template <class F>
void layoutMLeaderText(F& f, OdDbMLeader& m) {
  f.T(DWG_P(m, TextContents));
  f.V3BD(DWG_P(m, Normal));
  f.H(DWG_P(m, TextStyleId), kHardPtr);
  f.P3BD(DWG_P(m, TextLocation));
  f.V3BD(DWG_P(m, TextDirection));
  f.BD(DWG_P(m, TextRotation));
  f.BD(DWG_P(m, TextWidth));
  double boundaryHeight = 0;
  f.BD(boundaryHeight);
  f.BD(DWG_P(m, TextLineSpacingFactor));
  std::int16_t spacingStyle = 1;
  f.BS(spacingStyle);
  f.CMC(DWG_P(m, TextColor));
  f.BS(DWG_P(m, TextAttachment));
  std::int16_t columnType = 0;
  f.BS(DWG_P(m, StoredTextFlow));
  double columnWidth = 0, gutter = 0;
  bool autoHeight = false, reversed = false, unknown = false;
  f.CMC(DWG_P(m, StoredFillColor));
  f.BD(DWG_P(m, StoredBackgroundScale));
  f.BL(DWG_P(m, StoredFillTransparency));
  f.B(DWG_PB(m, StoredFillOn));
  f.B(DWG_PB(m, StoredMask));
  f.BS(columnType);
  f.B(autoHeight);
  f.BD(columnWidth);
  f.BD(gutter);
  f.B(reversed);
  std::vector<double> columns;
  layoutCountedList(f, columns, 2, [&](double& c) { f.BD(c); });
  f.B(DWG_PB(m, StoredWordBreak));
  f.B(unknown);
}

// The block content of the context.
template <class F>
void layoutMLeaderBlock(F& f, OdDbMLeader& m) {
  f.H(DWG_P(m, BlockContentId), kSoftPtr);
  f.V3BD(DWG_P(m, Normal));
  f.P3BD(DWG_P(m, BlockPosition));
  f.V3BD(DWG_P(m, BlockScale));
  f.BD(DWG_P(m, BlockRotation));
  f.CMC(DWG_P(m, BlockColor));
  std::vector<double> matrix;
  if constexpr (!F::kReading) matrix = dwgMLeaderBlockMatrix(m);
  matrix.resize(16);
  for (double& x : matrix) f.BD(x);
}

// The annotation context: leader roots, sizes, and the text or block content.
template <class F>
void layoutMLeaderContext(F& f, OdDbMLeader& m, const DwgMLeaderForm& form) {
  if (form.contextHeader) {
    if (f.v2010()) {
      std::int16_t version = 4;
      bool defaultFlag = true, unknown = false;
      f.BS(version);
      f.B(defaultFlag);
      f.B(unknown);
    }
    std::uint64_t scale = 0;
    f.Hv(scale, kHardPtr);
  }
  std::vector<OdDbMLeaderRoot> roots = m.queryLeaders();
  layoutCountedList(f, roots, 16, [&](OdDbMLeaderRoot& r) { layoutMLeaderRoot(f, m, r); });
  if constexpr (F::kReading) m.changeLeaders(std::move(roots));
  f.BD(DWG_P(m, Scale));
  f.P3BD(DWG_P(m, StoredContentBase));
  f.BD(DWG_P(m, TextHeight));
  f.BD(DWG_P(m, ArrowSize));
  f.BD(DWG_P(m, LandingGap));
  // The context repeats the entity's attachments (kept from the entity's own, below).
  std::int16_t leftAttachment = static_cast<std::int16_t>(m.queryTextLeftAttachment());
  std::int16_t rightAttachment = static_cast<std::int16_t>(m.queryTextRightAttachment());
  std::int16_t attachmentType = static_cast<std::int16_t>(m.queryBlockConnectionType());
  f.BS(leftAttachment);
  f.BS(rightAttachment);
  f.BS(DWG_P(m, StoredAlignType));
  f.BS(attachmentType);
  bool hasText = m.queryContentType() == 2, hasBlock = m.queryContentType() == 1;
  f.B(hasText);
  if (hasText) {
    layoutMLeaderText(f, m);
    if constexpr (F::kReading) m.changeContentType(2);
  } else {
    f.B(hasBlock);
    if (hasBlock) layoutMLeaderBlock(f, m);
    if constexpr (F::kReading) m.changeContentType(hasBlock ? 1 : 0);
  }
  f.P3BD(DWG_P(m, StoredPlaneOrigin));
  f.V3BD(DWG_P(m, StoredPlaneXDirection));
  f.V3BD(DWG_P(m, StoredPlaneYDirection));
  f.B(DWG_PB(m, StoredNormalReversed));
  if (f.v2010()) {
    std::int16_t top = static_cast<std::int16_t>(m.queryTextTopAttachment());
    std::int16_t bottom = static_cast<std::int16_t>(m.queryTextBottomAttachment());
    f.BS(top);
    f.BS(bottom);
  }
}

template <class F>
void layout(F& f, OdDbMLeader& m, const DwgMLeaderForm& form) {
  if (f.v2010()) {
    std::int16_t version = 2;
    f.BS(version);
  }
  layoutMLeaderContext(f, m, form);
  // The entity's own properties.
  f.H(DWG_P(m, MLeaderStyleId), kHardPtr);
  f.BL(DWG_P(m, PropertyOverrideFlags));
  f.BS(DWG_P(m, LeaderLineType));
  f.CMC(DWG_P(m, LeaderLineColor));
  f.H(DWG_P(m, LeaderLineTypeId), kHardPtr);
  f.BL(DWG_P(m, LeaderLineWeight));
  f.B(DWG_PB(m, EnableLanding));
  f.B(DWG_PB(m, EnableDogleg));
  f.BD(DWG_P(m, DoglegLength));
  f.H(DWG_P(m, ArrowSymbolId), kHardPtr);
  f.BD(DWG_P(m, ArrowSize));
  // The style's content and text settings as this entity has them: reading keeps those of
  // the context.
  std::int16_t contentType = static_cast<std::int16_t>(m.queryContentType());
  // The entity's colours as read, else the context's.
  OdCmColor textColor = m.testHasOwnColors() ? m.queryOwnTextColor() : m.queryTextColor();
  OdCmColor blockColor = m.testHasOwnColors() ? m.queryOwnBlockColor() : m.queryBlockColor();
  OdGeVector3d blockScale = m.queryBlockScale();
  double blockRotation = m.queryBlockRotation();
  f.BS(contentType);
  layoutWrittenHandle(f, m.queryTextStyleId(), kHardPtr);
  f.BS(DWG_P(m, TextLeftAttachment));
  f.BS(DWG_P(m, TextRightAttachment));
  f.BS(DWG_P(m, TextAngleType));
  f.BS(DWG_P(m, StoredTextAlignment));
  f.CMC(textColor);
  f.B(DWG_PB(m, EnableFrameText));
  layoutWrittenHandle(f, m.queryBlockContentId(), kHardPtr);
  f.CMC(blockColor);
  if constexpr (F::kReading) {
    m.changeOwnTextColor(textColor);
    m.changeOwnBlockColor(blockColor);
    m.changeHasOwnColors(true);
  }
  f.V3BD(blockScale);
  f.BD(blockRotation);
  f.BS(DWG_P(m, BlockConnectionType));
  f.B(DWG_PB(m, Annotative));
  // Arrow heads of single leaders, and the labels of block attributes.
  int arrows = 0;
  f.countBL(arrows, 1);
  for (int i = 0; i < arrows; ++i) {
    bool isDefault = false;
    std::uint64_t arrow = 0;
    f.B(isDefault);
    f.Hv(arrow, kHardPtr);
  }
  if (form.labelsAlways || !f.v2010()) {
    int labels = 0;
    f.countBL(labels, 1);
    for (int i = 0; i < labels; ++i) {
      std::uint64_t attdef = 0;
      OdString text;
      std::int16_t index = 0;
      double width = 0;
      f.Hv(attdef, kSoftPtr);
      f.T(text);
      f.BS(index);
      f.BD(width);
    }
  }
  bool directionNegative = false;
  std::int16_t ipeAlign = 0, justification = 1;
  double scale = m.queryScale();
  f.B(directionNegative);
  f.BS(ipeAlign);
  f.BS(justification);
  f.BD(scale);
  if (f.v2010()) {
    f.BS(DWG_P(m, TextAttachmentDirection));
    f.BS(DWG_P(m, TextTopAttachment));
    f.BS(DWG_P(m, TextBottomAttachment));
  }
  if (f.v2013()) {
    bool extended = false;
    f.B(extended);
  }
}

// A multileader style. Before 2010 the text angle type and the always-left flag are
// there only in the new form, which the style's "ACAD_MLEADERVER" extended data marks.
template <class F>
void layout(F& f, OdDbMLeaderStyle& s, bool newForm) {
  if (f.v2010()) {
    std::int16_t version = 2;
    f.BS(version);
  }
  f.BS(DWG_P(s, ContentType));
  f.BS(DWG_P(s, DrawMLeaderOrder));
  f.BS(DWG_P(s, DrawLeaderOrder));
  f.BL(DWG_P(s, MaxLeaderPoints));
  f.BD(DWG_P(s, FirstSegmentAngle));
  f.BD(DWG_P(s, SecondSegmentAngle));
  f.BS(DWG_P(s, LeaderLineType));
  f.CMC(DWG_P(s, LeaderLineColor));
  f.H(DWG_P(s, LeaderLineTypeId), kHardPtr);
  f.BL(DWG_P(s, LeaderLineWeight));
  f.B(DWG_PB(s, EnableLanding));
  f.BD(DWG_P(s, LandingGap));
  f.B(DWG_PB(s, EnableDogleg));
  f.BD(DWG_P(s, DoglegLength));
  f.T(DWG_P(s, Description));
  f.H(DWG_P(s, ArrowSymbolId), kHardPtr);
  f.BD(DWG_P(s, ArrowSize));
  f.T(DWG_P(s, DefaultMText));
  f.H(DWG_P(s, TextStyleId), kHardPtr);
  f.BS(DWG_P(s, TextLeftAttachment));
  f.BS(DWG_P(s, TextRightAttachment));
  if (newForm || f.v2010()) f.BS(DWG_P(s, TextAngleType));
  f.BS(DWG_P(s, TextAlignmentType));
  f.CMC(DWG_P(s, TextColor));
  f.BD(DWG_P(s, TextHeight));
  f.B(DWG_PB(s, EnableFrameText));
  if (newForm || f.v2010()) f.B(DWG_PB(s, TextAlignAlwaysLeft));
  f.BD(DWG_P(s, AlignSpace));
  f.H(DWG_P(s, BlockId), kHardPtr);
  f.CMC(DWG_P(s, BlockColor));
  f.V3BD(DWG_P(s, BlockScale));
  f.B(DWG_PB(s, EnableBlockScale));
  f.BD(DWG_P(s, BlockRotation));
  f.B(DWG_PB(s, EnableBlockRotation));
  f.BS(DWG_P(s, BlockConnectionType));
  f.BD(DWG_P(s, Scale));
  // Real files keep the annotative flag first (their DXF twins say so).
  f.B(DWG_PB(s, Annotative));
  f.B(DWG_PB(s, PropertyChanged));
  f.BD(DWG_P(s, BreakSize));
  if (f.v2010()) {
    f.BS(DWG_P(s, TextAttachmentDirection));
    f.BS(DWG_P(s, TextTopAttachment));
    f.BS(DWG_P(s, TextBottomAttachment));
  }
}

}  // namespace zdwg
