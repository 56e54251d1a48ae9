// Answers the modal boxes and dialogs a window test meets, and records what they said.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

class ModalAnswerer : public QObject {
  Q_OBJECT

 public:
  struct Shown {
    QString caption;
    QString text;
    int icon = 0;    // QMessageBox::Icon
    QString detail;  // the informative text, shown below the message
  };

  ModalAnswerer();

  // The path the next file dialog returns; an empty one cancels it.
  void AnswerFileDialog(const QString& path) { files_.push_back(path); }
  // The text typed into the next text dialog (QInputDialog) before OK; an empty one cancels it.
  void AnswerTextDialog(const QString& text) { typed_.push_back(text); }
  // Whether the next question is answered Yes.
  void AnswerQuestions(bool yes) { yes_ = yes; }
  // Lets each message box stay up this long before it is answered, as a person reading it would.
  void ReadEachBoxFor(int milliseconds) { readingMs_ = milliseconds; }
  // Called instead of closing when the About box is up; returning true closes it.
  void WhileAboutIsUp(std::function<bool()> check) { aboutCheck_ = std::move(check); }

  // Called with each modal box or dialog before it is answered.
  void WhenShown(std::function<void(QWidget*)> look) { look_ = std::move(look); }

  const std::vector<Shown>& Boxes() const { return boxes_; }
  QStringList Texts() const;

 private:
  void Answer();

  QTimer timer_;
  std::vector<Shown> boxes_;
  std::deque<QString> files_;
  std::deque<QString> typed_;
  bool yes_ = true;
  std::function<bool()> aboutCheck_;
  int readingMs_ = 0;
  QPointer<QWidget> reading_;
  QElapsedTimer readingFor_;
  std::function<void(QWidget*)> look_;
  QWidget* lastLooked_ = nullptr;
  QPointer<QWidget> accepting_;
};
