#pragma once
// The pixels of a PNG file as RGB, read back with libpng, for comparing what a terminal shows
// with the PNG of the same log.

#include <png.h>

#include <array>
#include <string>
#include <vector>

namespace tavo::testing {

struct RgbPicture {
  int width = 0;  // 0 when the file could not be read
  int height = 0;
  std::vector<std::array<int, 3>> pixels;

  const std::array<int, 3>& at(int x, int y) const {
    return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
};

inline RgbPicture readPng(const std::string& path) {
  RgbPicture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return picture;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) return picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  for (std::size_t at = 0; at + 2 < bytes.size(); at += 3)
    picture.pixels.push_back({bytes[at], bytes[at + 1], bytes[at + 2]});
  return picture;
}

}  // namespace tavo::testing
