// PNG files of the picture, for screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvara {

// Width x height pixels (0xRRGGBB, row by row) as an 8-bit RGB PNG file, whole or not at all (see
// WriteOutputFile). Throws std::runtime_error naming the file and the cause when it cannot be
// written.
void WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);

// Reads an 8-bit RGB or RGBA PNG back as 0xRRGGBB pixels: a screenshot, for the pictures
// made from it (dist/art) and for tests that compare pictures.
// Throws std::runtime_error when the file is not a readable PNG.
std::vector<uint32_t> ReadPng(const std::string& path, int* width, int* height);

}  // namespace kelvara
