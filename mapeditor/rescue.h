#pragma once
// The map's rescue save, for the ways out the user did not ask for: the error report, and the
// terminal closed under the editor (SIGHUP, SIGTERM). Esc and Ctrl-C are the user's own wish to
// end, and save nothing.

#include <string>

#include "mapeditor/editor.h"

namespace tavo {

inline constexpr const char* rescueStem = "tavoedit-redning";
inline constexpr const char* rescueExtension = ".kart";

// When the map holds changes since it was loaded or saved, writes it to a new file in the current
// folder, tavoedit-redning.kart or the first free of tavoedit-redning-1.kart, -2, ..., and gives
// the line that says where ("Kartet er lagret i ..." or, when that failed, "Kartet kunne ikke
// lagres."); gives "" when nothing needed saving. It never throws: it runs on the way out.
std::string rescueMap(const Editor& editor);

}  // namespace tavo
