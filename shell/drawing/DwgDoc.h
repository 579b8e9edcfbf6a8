#pragma once
// The document of one DWG or DXF drawing: it owns the drawing's database.
#include <cstdint>
#include <functional>

#include <QStringList>

#include "OdDbDatabase.h"
#include "ZkDocument.h"

class CDwgDoc : public ZkDocument {
  Q_OBJECT
 public:
  CDwgDoc();
  ~CDwgDoc() override;

  bool OnNewDocument() override;
  bool OnOpenDocument(const QString& path) override;
  bool CanCloseFrame(ZkChildFrame* frame) override;
  // Save As: a copy of the drawing as DWG of the version chosen in the dialog. The
  // document keeps its own path. False when cancelled or when the write failed.
  bool DoSave(const QString& path, bool replace);
  // The save dialog with the five versions; name in: the proposed name, out: the chosen
  // path (".dwg" added). Sets m_nSaveVersion from the row chosen.
  bool PromptSaveAsVersion(unsigned titleId, QString& name);
  // Writes the copy through a temporary file beside the target; on failure the target
  // stays as it was and a message names it and the reason.
  bool OnSaveDocument(const QString& path) override;
  // The dialog's rows, in order (2010 first).
  static QStringList SaveAsFilters();

  // Commands.
  void OnBackgroundColor();
  void OnLayerManager();
  void OnFilePageSetup();
  // The page setup dialog on the layout, run modally: IDOK or IDCANCEL.
  static int RunPageSetupDialog(OdDbLayout& layout);

  // The line written to the command window for a drawing of a kit version code.
  static QString VersionText(int version);
  // The line that tells what a damaged file lost (string 41460, with 41461 when objects were
  // found past a damaged object map); empty when the read was complete.
  static QString DamageText(const OdDbReadReport& report);
  // For the drawing view.
  OdDbDatabase* ViewDatabase() const { return m_pDatabase.get(); }
  void SetModelSpaceShown(bool shown) { m_bModelSpaceShown = shown ? 1 : 0; }

  // Dialogs that come with other parts, and the colour chooser (tests replace them).
  // Each returns the dialog's result (IDOK, IDCANCEL).
  static std::function<int(CDwgDoc& doc)> s_runLayerManager;
  static std::function<int(CDwgDoc& doc, OdDbLayout& layout)> s_runPageSetup;
  static std::function<bool(std::uint32_t& colour)> s_chooseColor;
  // What the document does to its views: release their display devices before the
  // database is replaced, redraw after the layer manager, apply a background colour.
  // The drawing view installs these; empty, they do nothing.
  static std::function<void(CDwgDoc& doc)> s_releaseViewDevices;
  static std::function<void(CDwgDoc& doc)> s_redrawViews;
  static std::function<void(CDwgDoc& doc, std::uint32_t colour)> s_applyBackground;

  // Members in declaration order.
  std::int32_t m_nSaveVersion = 29;  // version written by the next save
  std::int32_t m_nSaveType = 0;      // file type written by the next save: always DWG
  OdDbDatabasePtr m_pDatabase;
  std::int32_t m_bModelSpaceShown = 0;  // set by the drawing view while it shows model space

 private:
  void SubstituteMissingFonts();
};
