// Colour arithmetic of the lighting previews, shared by the effect builders,
// the frame routines and the pictures: linear blends and gradients between
// colour stops, brightness scaling and the alpha mix of a lit pixel. Colours
// are COLORREF (0x00BBGGRR); every result has 0 in its high byte. Plain
// functions of their arguments, safe on any thread.
#pragma once
#include "base/types.h"

// Linear blend from `from` to `to` in `steps` steps, at `step`: per channel
// trunc(from + step * ((to - from) / steps)), the increment kept in single
// precision, the low 8 bits kept. Step 0 gives `from`; steps of 0 or less
// give `from` as well (there is nothing to blend over).
COLORREF BlendColor(COLORREF from, COLORREF to, int steps, int step);

// The colour at `position` of `count` stops spread evenly over `length`
// positions: segment = length / (count - 1) in single precision, then
// exactly k = trunc(position / segment) and offset = trunc(position -
// k * segment), blended as BlendColor(stops[k], stops[k + 1],
// trunc(segment), offset). Positions at or past the end give the last stop, negative ones
// the first; a table of one stop gives that stop, an empty one black.
COLORREF GradientColorAt(const COLORREF* stops, int count, int length, int position);

// Brightness in tenths: each of red, green and blue times level / 10,
// truncated, kept to its low 8 bits (level 10 keeps the colour).
COLORREF ScaleColor10(COLORREF colour, int level);
// The same with value / 255 (value 0 to 255).
COLORREF ScaleColor255(COLORREF colour, int value);

// A picture pixel with the effect colour laid over it at weight alpha / 255
// (single precision): each channel picture * (1 - t) + effect * t, truncated.
// Alpha 0 keeps the picture pixel, 255 gives the effect colour.
COLORREF MixColorAlpha(COLORREF picture, COLORREF effect, int alpha);
// The same mix with the effect's weight t given directly (0 keeps the
// picture pixel, 1 gives the effect colour).
COLORREF MixColor(COLORREF picture, COLORREF effect, float t);
