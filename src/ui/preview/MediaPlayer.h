#pragma once
// Audio and video previews are played by a player program found on the
// machine. Only players this program started are ever ended.
namespace kestrova::ui {

// Ends every player process this program started and that still runs.
void StopStartedPlayers();

}  // namespace kestrova::ui
