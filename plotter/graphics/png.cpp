#include "plotter/graphics/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include "plotter/graphics/framebuffer.h"
#include "plotter/graphics/palette.h"
#include "shared/failures.h"

namespace tavo {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump back into this function, so it holds nothing that a
// jump could leave undestroyed: plain pointers and arrays only.
bool encodePng(std::FILE* file, const std::uint8_t* pixels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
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
  png_init_io(png, file);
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

void writePng(const std::string& path, const Framebuffer& frame) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throwErrno(errno, path);
  if (!encodePng(file.get(), frame.pixels().data())) throw Failure(failure::deviceIoError);
  if (std::fflush(file.get()) != 0) throwErrno(errno, path);
  if (std::fclose(file.release()) != 0) throwErrno(errno, path);
}

}  // namespace tavo
