// Cell playback times: each cell's time is the C_ELTM of its last VOBU plus
// that VOBU's duration, in the DVD-Video BCD time form.
#pragma once
#include <cstdint>
#include <string>

#include "common/vbtypes.h"
#include "formats/nav_pack.h"

// The id of the cell being stored + 1, as the scan sets it before a store.
extern double CurrentCellId;

// hhmmssff of `cellTimeHex` (C_ELTM) plus the frames of a VOBU from `startPtm` to
// `endPtm`. At 30 frames a second a frame is 3003 ticks; at 25 it is 3600 and the
// frames byte carries the 25 fps flag. A duration that is no whole number of
// frames adds nothing.
std::string AddCellPlaybackTime(const std::string& cellTimeHex, uint32_t startPtm, uint32_t endPtm,
                                int framesPerSecond);

// Store mode (PlayTimeTotalMode 0): the time of the cell CurrentCellId - 1 from
// the NAV pack of its last VOBU. Totals mode (-1): TotalHours, TotalMinutes and
// TotalSeconds over cells 1 to CellCount; `last` is not read then.
void CollectCellPlaybackTime(const NavTimes& last);
