#pragma once
// The finished picture as a PNG file: 640 x 350, one byte per pixel into the 16 colours of the
// palette.

#include <string>

namespace tavo {

class Framebuffer;

// Writes `frame` to `path`, replacing what was there. A file that cannot be made is the
// Failure for its errno; a failure of the encoder itself is Failure 57.
void writePng(const std::string& path, const Framebuffer& frame);

}  // namespace tavo
