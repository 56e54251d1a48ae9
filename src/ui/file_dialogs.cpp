// File dialog set-up, the suffix that follows the chosen filter, and running a dialog with a name offered.
#include "ui/file_dialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>

namespace ui {

namespace {

// "CSV (*.csv)" gives "csv"; a filter without a suffix gives an empty text.
QString SuffixOf(const QString& filter) { return filter.section("*.", 1).section(')', 0, 0); }

}  // namespace

void SetUpFileDialog(QFileDialog& dialog, const FileDialogKind& kind, const QString& folder) {
  dialog.setObjectName(kind.objectName);
  dialog.setWindowTitle(kind.title);
  dialog.setAcceptMode(kind.mode);
  // Open hands back whatever name was typed too: the command says "File does not exist" itself.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(kind.nameFilters);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !kind.confirmOverwrite);
  if (kind.defaultSuffix.isEmpty()) {
    dialog.setDefaultSuffix(SuffixOf(kind.nameFilters.value(0)));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { dialog.setDefaultSuffix(SuffixOf(filter)); });
  } else {
    dialog.setDefaultSuffix(kind.defaultSuffix);
  }
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  dialog.setWindowModality(Qt::ApplicationModal);
}

std::optional<std::string> RunFileDialog(QFileDialog& dialog, const std::optional<QString>& proposedName) {
  if (proposedName) dialog.selectFile(*proposedName);
  auto* const nameEdit = dialog.findChild<QLineEdit*>("fileNameEdit");
  // The name offered is selected once the dialog is up, so typing replaces it.
  if (nameEdit) QMetaObject::invokeMethod(nameEdit, &QLineEdit::selectAll, Qt::QueuedConnection);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // The name completion's popup is a window of its own: it must not stay over the chart once the dialog is gone.
  if (nameEdit && nameEdit->completer() && nameEdit->completer()->popup()) nameEdit->completer()->popup()->hide();
  if (!accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace ui
