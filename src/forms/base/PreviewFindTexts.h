// The preview window's find bar in the interface languages (Portuguese, Spanish, English), kept
// apart from the window's other texts as the bar is a control of its own.
#pragma once

#include "report/viewer/FindBar.h"

// The texts of the language at `index` of those three (qelta::lang::textIndex).
qelta::report::FindBarTexts previewFindTexts(int index);
