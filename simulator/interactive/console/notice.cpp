/*
 * Redraws the top row before writing, so no longer prompt shows past the text, then awaits a key.
 */
#include "simulator/interactive/console/notice.h"

#include "simulator/interactive/display.h"

namespace tavo {

void showNotice(Simulator& sim, const std::string& text) {
  drawTopRow(sim);
  sim.screen.setColours(15, 0);
  sim.screen.locate(1, 1);
  sim.screen.write(text);
  sim.keyboard.waitKey();
  drawTopRow(sim);
}

}  // namespace tavo
