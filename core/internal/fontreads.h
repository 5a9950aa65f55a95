// Not part of the core's API: font reads of a chosen size, so that the tests
// and the fuzz target can put the end of a read anywhere in a line. A size
// of 0 reads as the core does.
#pragma once

#include "../fontfile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lokvar::internal {

// The most a pass asks for in one read; the benchmark's floor reads in the
// same size, so that it follows the reader.
inline constexpr std::size_t kPassReadSize = 256 * 1024;

std::string LoadGlyphInReadsOf(std::size_t readSize, const std::string& path, Code code,
                               const FontReadOptions& options = kWindowFontRead);

std::vector<FontRecord> ReadFontRecordsInReadsOf(std::size_t readSize, const std::string& path,
                                                 const FontReadOptions& options = kWindowFontRead);

// The ways of marking the line ends in what a read brought, one for each
// instruction set the reader may pick by what the processor has: the tests
// hold every way this machine can run to the plain reading.
enum class LineEndMarking { kPortable, kAvx2, kAvx512 };
bool CanMarkLineEnds(LineEndMarking way);

// Sets bit i % 64 of ends[i / 64] where p[i] is a CR, for i < n, and clears
// the other bits of those words; true when a ^Z lies among those n bytes.
// May read up to 63 bytes past n, which change nothing.
bool MarkLineEndsBy(LineEndMarking way, const char* p, std::size_t n, std::uint64_t* ends);

std::unique_ptr<GlyphSource> PassReaderInReadsOf(std::size_t readSize, std::string path, std::span<const Code> codes,
                                                 const FontReadOptions& options = kWindowFontRead);

}  // namespace lokvar::internal
