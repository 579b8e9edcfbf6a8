#include "ZarvikDoc.h"

#include "ResStrings.h"

CZarvikDoc::CZarvikDoc() {
  // save and save as are unavailable while the folder list is active
  MapUpdate(57603, [](ZkCmdUI* ui) { ui->Enable(false); });
  MapUpdate(57604, [](ZkCmdUI* ui) { ui->Enable(false); });
}

bool CZarvikDoc::OnNewDocument() {
  if (!ZkDocument::OnNewDocument()) return false;
  SetTitle(LoadResString(307));
  return true;
}
