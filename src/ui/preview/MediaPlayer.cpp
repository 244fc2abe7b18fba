#include "ui/preview/MediaPlayer.h"

#include <poll.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/ChildProcesses.h"
#include "platform/HelperPrograms.h"
#include "ui/skin/LanguageTexts.h"
#include "ui/windows/CMessageBox.h"

namespace kestrova::ui {

namespace {

std::mutex& PlayerLock() {
  static std::mutex lock;
  return lock;
}

PlayerCommand& PlayerOverride() {
  static PlayerCommand command;
  return command;
}

// The players this program started: the program's registry of helper
// processes, which start-up also ends when the program exits.
platform::ChildProcesses& Players() { return platform::ChildProcesses::Instance(); }

// Raised each time the players are ended, so a watcher knows that its
// player ended because it was told to, not because it could not play.
std::atomic<unsigned> stopGeneration{0};
// Watcher threads still running; ending the players waits for them, so none
// outlives the program's shutdown.
std::atomic<int> activeWatchers{0};

// Video gets a window of its own; audio plays without one and ends with the
// file, since there is no window the user could close.
std::vector<std::string> InstalledPlayerCommand(const std::string& path, bool audio) {
  if (std::string mpv = platform::FindProgram("mpv"); !mpv.empty()) {
    std::vector<std::string> argv = {mpv, "--term-playing-msg=Playing ${percent-pos}%"};
    if (!audio) argv.insert(argv.end(), {"--force-window=yes", "--autofit=845x260"});
    argv.insert(argv.end(), {"--", path});
    return argv;
  }
  if (std::string ffplay = platform::FindProgram("ffplay"); !ffplay.empty()) {
    // ffplay shows no percentage; its status line (-stats) is its progress
    // report, recognised by the watcher below.
    std::vector<std::string> argv = {ffplay, "-hide_banner", "-stats"};
    if (audio) {
      argv.insert(argv.end(), {"-nodisp", "-autoexit"});
    } else {
      argv.insert(argv.end(), {"-x", "845", "-y", "260"});
    }
    argv.push_back(path);
    return argv;
  }
  return {};
}

void ShowNoPlayer(QWidget* owner) {
  CMessageBox::Show(CMessageBox::kInformation, owner, MessageText("MSG1207"));
}

bool ReportsProgress(const char* chunk, size_t size) {
  const std::string_view text(chunk, size);
  // "%" is a player's progress; ffplay's status line instead carries its
  // clock differences ("A-V:", "M-A:", "M-V:").
  return text.find('%') != text.npos || text.find("A-V:") != text.npos || text.find("M-A:") != text.npos ||
         text.find("M-V:") != text.npos;
}

// Reads the player's output until it ends; tells the user when it ended
// without having reported progress and nobody ended it on purpose.
void WatchPlayer(platform::StartedProgram player, unsigned generation, QPointer<QWidget> owner) {
  bool playing = false;
  std::string tail;  // a marker split between two reads
  // Reaped here unless StopStartedPlayers reaped it first.
  platform::FollowOutputToExit(player, [&](const char* chunk, size_t size) {
    if (playing) return;
    tail.append(chunk, size);
    playing = ReportsProgress(tail.data(), tail.size());
    if (tail.size() > 8) tail.erase(0, tail.size() - 8);
  });
  Players().Forget(player.pid);
  if (!playing && generation == stopGeneration.load()) {
    QMetaObject::invokeMethod(
        qApp, [owner] { ShowNoPlayer(owner.data()); }, Qt::QueuedConnection);
  }
  --activeWatchers;
}

}  // namespace

void PlayMedia(QWidget* owner, const std::string& path, bool audio) {
  PlayerCommand command;
  {
    std::lock_guard guard(PlayerLock());
    command = PlayerOverride();
  }
  const std::vector<std::string> argv = command ? command(path, audio) : InstalledPlayerCommand(path, audio);
  platform::StartedProgram player;
  if (argv.empty() || platform::FindProgram(argv[0]).empty() || !platform::StartProgram(argv, player)) {
    ShowNoPlayer(owner);
    return;
  }
  Players().Register(player.pid);
  // Players still running when the program quits are ended with it.
  static const bool endedOnQuit =
      QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { StopStartedPlayers(); });
  (void)endedOnQuit;
  ++activeWatchers;
  std::thread(WatchPlayer, player, stopGeneration.load(), QPointer<QWidget>(owner)).detach();
}

void StopStartedPlayers() {
  ++stopGeneration;
  Players().TerminateAll();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (activeWatchers.load() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void SetPlayerForTesting(PlayerCommand command) {
  std::lock_guard guard(PlayerLock());
  PlayerOverride() = std::move(command);
}

size_t RunningPlayerCount() { return Players().Count(); }

}  // namespace kestrova::ui
