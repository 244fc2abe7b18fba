#include "ui/preview/MediaPlayer.h"

namespace kestrova::ui {

// Placeholder until the player lands.
void StopStartedPlayers() {}

}  // namespace kestrova::ui
