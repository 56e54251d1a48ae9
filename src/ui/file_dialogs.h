// The one set-up of the window's file dialogs: Save and Load's, and the chart exports'.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace ui {

struct FileDialogKind {
  const char* objectName;
  QString title;
  QFileDialog::AcceptMode mode;
  QStringList nameFilters;
  // Added to a name typed without one; empty: the suffix of the name filter chosen in the dialog.
  QString defaultSuffix;
  // False where the command asks its own overwrite question.
  bool confirmOverwrite;
};

// Qt's own dialog (the same on every desktop, and scriptable by the tests), application-modal, any name accepted
// (a command reports a missing file itself), in `folder` when one is given.
void SetUpFileDialog(QFileDialog& dialog, const FileDialogKind& kind, const QString& folder);

// Runs the dialog with `proposedName` (when given) offered and selected, so typing replaces it. Gives the chosen name,
// or nothing when the dialog was cancelled. The name completion's popup is closed with the dialog.
std::optional<std::string> RunFileDialog(QFileDialog& dialog, const std::optional<QString>& proposedName);

}  // namespace ui
