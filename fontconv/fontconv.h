// Font conversion, the whole of it: drawings from elsewhere turned into
// glyphs of the stroke font, and whole fonts both ways. Each part has its
// own header; this one gathers them for code that uses most of them.
#pragma once

#include "charcode.h"
#include "deviation.h"
#include "fit.h"
#include "hershey.h"
#include "import.h"
#include "inputlimits.h"
#include "kanjivg.h"
#include "strokefont.h"
#include "svgexport.h"
#include "svgfont.h"
#include "svgpath.h"
