#pragma once
// Driving the main window from tests: clicking controls by name, answering
// message boxes and dialogs, waiting for the event loop, and loop devices
// over fixture images (root only).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestLanguage.h"
#include "ui/windows/CMainWnd.h"
#include "ui/windows/CMessageBox.h"
#include "ui/windows/UserDialogs.h"

namespace kestrova::test {

// Runs the event loop until `done` holds or `ms` pass; the answer of `done`.
inline bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

template <class T = QWidget>
T* Control(QWidget& window, const char* name) {
  T* found = window.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << "no control " << name;
  return found;
}

inline void Click(QWidget& window, const char* name) {
  if (auto* button = Control<QAbstractButton>(window, name)) button->click();
}

inline QString LabelText(QWidget& window, const char* name) {
  auto* label = Control<QLabel>(window, name);
  return label != nullptr ? label->text() : QString();
}

// Acts on the modal windows that open while it lives: `act` sees the top
// modal window every millisecond (and may click in it).
class ModalDriver {
 public:
  explicit ModalDriver(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) act_(modal);
    });
    timer_.start(1);
  }

 private:
  std::function<void(QWidget*)> act_;
  QTimer timer_;
};

inline bool Shown(QWidget* window, const char* name) {
  auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
  return control != nullptr && !control->isHidden();
}

inline void ClickIn(QWidget* window, const char* name) {
  if (auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name))) button->click();
}

// Every message box shown while it lives, answered with `answer`.
class AnsweredBoxes {
 public:
  explicit AnsweredBoxes(int answer = ui::CPopUpWnd::kResultOk) : answer_(answer) {
    ui::CMessageBox::SetAnswerHookForTesting([this](ui::CMessageBox::Kind kind, const QString& text) {
      shown.push_back({kind, text});
      return answerFor ? answerFor(text) : answer_;
    });
  }
  ~AnsweredBoxes() { ui::CMessageBox::SetAnswerHookForTesting(nullptr); }
  AnsweredBoxes(const AnsweredBoxes&) = delete;
  AnsweredBoxes& operator=(const AnsweredBoxes&) = delete;

  bool Saw(const QString& text) const {
    for (const auto& box : shown)
      if (box.text == text) return true;
    return false;
  }

  struct Box {
    ui::CMessageBox::Kind kind;
    QString text;
  };
  std::vector<Box> shown;
  std::function<int(const QString&)> answerFor;  // overrides the fixed answer when set

 private:
  int answer_;
};

// The file dialogs answered by the test, reset when it goes.
class AnsweredDialogs {
 public:
  explicit AnsweredDialogs(ui::UserDialogs dialogs) { ui::SetDialogsForTesting(std::move(dialogs)); }
  ~AnsweredDialogs() { ui::ResetDialogs(); }
  AnsweredDialogs(const AnsweredDialogs&) = delete;
  AnsweredDialogs& operator=(const AnsweredDialogs&) = delete;
};

// Runs a shell command; its exit status, and its first output line in `out`.
inline int Shell(const std::string& command, std::string* out = nullptr) {
  std::FILE* p = ::popen(("{ " + command + "; } 2>/dev/null").c_str(), "r");
  if (p == nullptr) return -1;
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
  const int status = ::pclose(p);
  if (out != nullptr) *out = text.substr(0, text.find('\n'));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A loop device over an image, with its partitions, detached when it goes.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image, bool readOnly = true) {
    std::string dev;
    if (Shell(std::string("losetup ") + (readOnly ? "-r " : "") + "-P -f --show '" + image + "'", &dev) !=
            0 ||
        dev.rfind("/dev/loop", 0) != 0)
      return;
    path_ = dev;
    // Where the kernel does not read the partition table itself.
    const std::string name = path_.substr(5);
    if (!std::filesystem::exists("/sys/block/" + name + "/" + name + "p1")) Shell("partx -a " + path_);
  }
  ~LoopDevice() { Detach(); }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  void Detach() {
    if (!path_.empty()) Shell("losetup -d " + path_);
    path_.clear();
  }
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A mount, undone when the object goes.
class Mount {
 public:
  Mount(const std::string& source, const std::string& folder, const std::string& options) : folder_(folder) {
    std::filesystem::create_directories(folder);
    mounted_ = Shell("mount " + options + " " + source + " '" + folder + "'") == 0;
  }
  ~Mount() {
    if (mounted_) Shell("umount '" + folder_ + "'");
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  bool ok() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace kestrova::test

#define KESTROVA_REQUIRE_ROOT_FOR(what) \
  if (!::kestrova::test::IsRoot()) GTEST_SKIP() << (what) << " needs root (loop devices, mounts); run as root"
