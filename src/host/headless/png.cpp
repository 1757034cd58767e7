/*
 * Converts between 0xRRGGBB pixels and PNG files with libpng's simplified interface. Writing
 * encodes the whole picture in memory before the file is touched, so a failed encoding changes
 * nothing on disk. Reading lets libpng convert the stored format to RGB bytes and then packs them
 * into pixels.
 */
#include "host/headless/png.h"

#include <png.h>

#include <stdexcept>

#include "host/output_file.h"

namespace kelvara {

namespace {

// Width x height pixels (0xRRGGBB, row by row) as the bytes of an 8-bit RGB PNG.
std::string EncodePng(const std::vector<uint32_t>& pixels, int width, int height) {
  // libpng gets only a bare pointer to the bytes, so a pixel count that does not match the size
  // would make it read past the end. The cast makes the product a std::size_t rather than an int.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height) {
    throw std::invalid_argument("a picture of " + std::to_string(pixels.size()) +
                                " pixels is not " + std::to_string(width) + " x " +
                                std::to_string(height));
  }
  std::vector<uint8_t> rgb;
  rgb.reserve(pixels.size() * 3);
  for (uint32_t pixel : pixels) {
    rgb.push_back(static_cast<uint8_t>(pixel >> 16));
    rgb.push_back(static_cast<uint8_t>(pixel >> 8));
    rgb.push_back(static_cast<uint8_t>(pixel));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The first call measures, the second writes.
  png_alloc_size_t size = 0;
  std::string bytes;
  // With no buffer libpng only stores the needed size. The row stride of 0 means rows packed
  // without gaps, width * 3 bytes each.
  bool encoded = png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  if (encoded) {
    bytes.resize(size);
    encoded = png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr);
    // The second call sets size to the bytes really written, and the string is cut to that.
    bytes.resize(size);
  }
  if (!encoded) {
    const std::string cause = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot make a PNG: " + cause);
  }
  return bytes;
}

}  // namespace

void WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
  WriteOutputFile(path, EncodePng(pixels, width, height));
}

std::vector<uint32_t> ReadPng(const std::string& path, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    throw std::runtime_error("cannot read " + path + ": " + image.message);
  }
  // Set after the header is read and before PNG_IMAGE_SIZE, which depends on it: 640 x 200 at 3
  // bytes makes 384,000.
  image.format = PNG_FORMAT_RGB;
  // The zeros matter for a picture with alpha: given no background colour, libpng composes it onto
  // the buffer's contents, here black.
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    const std::string cause = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot read " + path + ": " + cause);
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  std::vector<uint32_t> pixels(rgb.size() / 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // The bytes 0x55, 0xFF, 0xFF become 0x55FFFF.
    pixels[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  return pixels;
}

}  // namespace kelvara
