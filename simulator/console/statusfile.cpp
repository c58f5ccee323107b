/*
 * Both status commands have empty bodies, so calling them changes nothing.
 */
#include "simulator/console/statusfile.h"

namespace tavo {

void saveStatus(Simulator&) {}
void loadStatus(Simulator&) {}

}  // namespace tavo
