#pragma once
// Sixel graphics written by the program itself, so that the terminal gets the 16 PC colours as
// its colour registers and every pixel in its own colour (a general encoder picks a palette of
// its own and mixes colours). The stream:
//
//   ESC P 0 ; 1 ; 0 q     start; 1: a pixel never painted is left as it was
//   " 1 ; 1 ; W ; H       square pixels, the picture W x H
//   # n ; 2 ; R ; G ; B   colour register n (0 to 15) is PC colour n, each part in percent
//   # n  sixels  $        per band of six pixel rows, per colour in it: '?' plus one bit a
//   ...                   row (top row the lowest bit), "!N" before a sixel repeated N times,
//   -                     '$' back to the band's start for the next colour, '-' the next band
//   ESC \                 end

#include <cstdint>
#include <string>
#include <vector>

namespace tavo {

// A colour part 0 to 255 as the registers take it: the nearest percent (0xAA is 67).
int sixelPercent(std::uint8_t part);

// The stream that draws `colours` (PC colour numbers, row by row, `width` x `height`) from the
// text cursor on.
std::string sixelText(const std::vector<std::uint8_t>& colours, int width, int height);

}  // namespace tavo
