#pragma once
// Plays the user in the save dialog: records what the dialog was given, picks a row and
// types a name (or cancels with an empty one).
#include <QString>

#include "ZkFileDialog.h"

struct DialogPlayer {
  ZkSaveDialogCall seen;
  QString typed;
  int row = -1;  // -1 keeps the preselected row
  DialogPlayer() {
    ZkSetSaveDialogHook([this](ZkSaveDialogCall& call) -> std::optional<QString> {
      seen = call;
      if (row >= 0) call.filterIndex = row;
      if (typed.isEmpty()) return std::nullopt;
      return typed;
    });
  }
  ~DialogPlayer() { ZkSetSaveDialogHook({}); }
  DialogPlayer(const DialogPlayer&) = delete;
  DialogPlayer& operator=(const DialogPlayer&) = delete;
};
