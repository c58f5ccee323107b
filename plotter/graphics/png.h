#pragma once
// The finished picture as a PNG file: 640 x 350, one byte per pixel into the 16 colours of the
// palette.

#include <cstdint>
#include <string>
#include <vector>

namespace tavo {

class Framebuffer;

// The picture as the bytes of a PNG file; a failure of the encoder is Failure 57.
std::vector<std::uint8_t> encodedPng(const Framebuffer& frame);

// Writes `frame` to `path` whole: the new picture, or on any failure the old file untouched.
// A file that cannot be made is the Failure for its errno.
void writePng(const std::string& path, const Framebuffer& frame);

}  // namespace tavo
