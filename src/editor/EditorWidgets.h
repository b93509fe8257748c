#pragma once

// The look and the widgets the editor is built from.

#include "../look/EditorArt.h"
#include "../look/Fonts.h"
#include "../look/IceMeter.h"
#include "../look/MusicalSpeedSlider.h"
#include "../look/PowerButton.h"
#include "../look/TwoLineButton.h"
#include "../look/VLMNCanvas.h"
#include "../look/VLMNLook.h"
#include "../look/VaultDragChip.h"
#include "../look/VaultWaveLane.h"
#include "../look/WantedCard.h"
