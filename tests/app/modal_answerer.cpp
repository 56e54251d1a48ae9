// Polls for the active modal widget and answers it the way a user would.
#include "modal_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "ui/about_form.h"

ModalAnswerer::ModalAnswerer() {
  timer_.setInterval(10);
  connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Answer);
  timer_.start();
}

QStringList ModalAnswerer::Texts() const {
  QStringList texts;
  for (const Shown& box : boxes_) texts << box.text;
  return texts;
}

void ModalAnswerer::Answer() {
  QWidget* const modal = QApplication::activeModalWidget();
  // A file dialog whose accept is under way is answered already; its overwrite question comes up over it.
  if (!modal || modal == accepting_) return;
  if (look_ && modal != lastLooked_) {
    lastLooked_ = modal;
    look_(modal);
  }
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    if (reading_ != box) {
      reading_ = box;
      readingFor_.start();
    }
    if (readingFor_.elapsed() < readingMs_) return;
    reading_ = nullptr;
    boxes_.push_back({box->windowTitle(), box->text(), static_cast<int>(box->icon()), box->informativeText()});
    lastLooked_ = nullptr;
    QAbstractButton* button = box->button(QMessageBox::Ok);
    if (!button) button = box->button(yes_ ? QMessageBox::Yes : QMessageBox::No);
    button->click();
  } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
    lastLooked_ = nullptr;
    const QString path = files_.empty() ? QString() : files_.front();
    if (!files_.empty()) files_.pop_front();
    if (path.isEmpty()) {
      dialog->reject();
      return;
    }
    // Typed into the name field, as a user would; accept() then checks it like a click on the button.
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path);
    // Queued, so that this answer returns and a question accept() asks (overwrite?) can be answered in turn.
    accepting_ = dialog;
    connect(
        dialog, &QDialog::finished, this, [this] { accepting_ = nullptr; }, Qt::SingleShotConnection);
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
    lastLooked_ = nullptr;
    const QString text = typed_.empty() ? QString() : typed_.front();
    if (!typed_.empty()) typed_.pop_front();
    if (text.isEmpty()) {
      input->reject();
      return;
    }
    input->setTextValue(text);
    input->accept();
  } else if (auto* about = qobject_cast<ui::TAboutForm*>(modal)) {
    if (!aboutCheck_ || aboutCheck_()) about->close();
  }
}
