// The command line of lokvar-render.
#pragma once

#include "arguments.h"
#include "layout.h"
#include "sheet.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lokvar::cli {

enum class Format { Png, Svg, Pdf, Hpgl, Gcode };

struct Options {
    std::string fontPath;                  // bytes as the file system takes them
    std::optional<std::string> text;       // UTF-8
    std::optional<std::string> textFile;   // bytes as the file system takes them
    std::optional<std::string> layoutFile; // a page file; bytes as the file system takes them
    bool sheet = false;
    std::optional<std::int32_t> page;  // of a sheet, from 1
    bool listPages = false;
    std::optional<Paper> paper;  // a sheet's PDF on paper of this size
    bool fit = false;
    // The window's defaults.
    std::int32_t scx = 5;
    std::int32_t scy = 5;
    std::int32_t penWidth = 3;
    std::string output;  // "-" for standard output
    Format format = Format::Png;
    // A layout in millimetres: HPGL, G-code and PDF always, PNG and SVG
    // when any of its options is given (else they show the window's line).
    bool millimetres = false;
    std::optional<double> heightMm;  // as given; the style holds the default
    std::optional<layout::SizeMm> box;
    layout::BlockStyle style;
    double feed = 1000;  // mm/min
    std::string penUp = "G0 Z5";
    std::string penDown = "G1 Z0";
};

// Whether the output is laid out in millimetres, and so may hold several
// lines and blocks.
inline bool InMillimetres(const Options& options) { return options.millimetres; }

struct Command {
    enum class Kind { Render, Help, Version };
    Kind kind = Kind::Render;
    Options options;
};

// `args` without the program name. Throws UsageError.
Command ParseArguments(std::span<const char* const> args);

// The range of the window's number fields; a sheet lays its cells out with
// the values and so needs them in it.
inline constexpr std::int32_t kSheetMin = 1;
inline constexpr std::int32_t kSheetMax = 100;

extern const char kHelpText[];

}  // namespace lokvar::cli
