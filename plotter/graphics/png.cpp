#include "plotter/graphics/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

#include "plotter/graphics/framebuffer.h"
#include "shared/failures.h"
#include "shared/palette.h"
#include "shared/wholefile.h"

namespace tavo {

namespace {

// The encoded picture, a few kilobytes, collects in memory and goes to its file whole.
void appendToBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + length);
}
void flushNothing(png_structp) {}

void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump back into this function, so it holds nothing that a
// jump could leave undestroyed: plain pointers and arrays only.
bool encodePng(std::vector<std::uint8_t>* encoded, const std::uint8_t* pixels) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_color colours[paletteSize];
  for (int colour = 0; colour < paletteSize; ++colour) {
    colours[colour] = {palette[colour].red, palette[colour].green, palette[colour].blue};
  }
  png_bytep rows[frameHeight];
  for (int y = 0; y < frameHeight; ++y) {
    rows[y] = const_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * frameWidth);
  }
  png_set_write_fn(png, encoded, appendToBytes, flushNothing);
  // One byte per pixel, each the colour number itself.
  png_set_IHDR(png, info, frameWidth, frameHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, paletteSize);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> encodedPng(const Framebuffer& frame) {
  std::vector<std::uint8_t> encoded;
  // More than a plot ever takes, so that no allocation happens inside the encoder.
  encoded.reserve(std::size_t{1} << 18);
  if (!encodePng(&encoded, frame.pixels().data())) throw Failure(failure::deviceIoError);
  return encoded;
}

void writePng(const std::string& path, const Framebuffer& frame) {
  writeWholeFile(path, encodedPng(frame), WritePolicy::strict);
}

}  // namespace tavo
