#pragma once
// Audio and video previews are played by a player program found on the
// machine (mpv, then ffplay). Only players this program started are ever
// ended. A player that ends without ever reporting progress (a "%" in its
// output), or no player at all, is told to the user with MSG1207.
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace kestrova::ui {

// Starts a player for the file. Returns at once; the player's output is
// watched on a thread of its own.
void PlayMedia(QWidget* owner, const std::string& path, bool audio);

// Ends every player process this program started and that still runs.
void StopStartedPlayers();

// How a player is started: the command line for a file.
using PlayerCommand = std::function<std::vector<std::string>(const std::string& path, bool audio)>;
// Replaces the players looked for (tests); an empty function returns to
// the installed ones. A command whose program cannot be found means "no player".
void SetPlayerForTesting(PlayerCommand command);
// Players this program started that still run (or are not yet reaped).
size_t RunningPlayerCount();

}  // namespace kestrova::ui
