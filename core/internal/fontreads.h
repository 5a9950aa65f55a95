// Not part of the core's API: font reads of a chosen size, so that the tests
// and the fuzz target can put the end of a read anywhere in a line. A size
// of 0 reads as the core does.
#pragma once

#include "../fontfile.h"

#include <cstddef>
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

std::unique_ptr<GlyphSource> PassReaderInReadsOf(std::size_t readSize, std::string path, std::span<const Code> codes,
                                                 const FontReadOptions& options = kWindowFontRead);

}  // namespace lokvar::internal
