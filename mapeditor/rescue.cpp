#include "mapeditor/rescue.h"

#include <cstdint>
#include <new>
#include <span>

#include "shared/failures.h"
#include "shared/signals.h"
#include "shared/wholefile.h"

namespace tavo {

std::string rescueMap(const Editor& editor) {
  if (!hasUnsavedChanges(editor)) return {};
  const std::span<const std::uint8_t> bytes(
      reinterpret_cast<const std::uint8_t*>(editor.editMap.data()), editor.editMap.size());
  // Whatever goes wrong here, the report goes on and says so: the rescue is the last thing the
  // editor does.
  try {
    const std::string name = writeNumberedFile(rescueStem, rescueExtension, bytes);
    // The name is ours and plain ASCII, the same in code page 865.
    return "Kartet er lagret i " + name;
  } catch (const Failure&) {
  } catch (const Interrupted&) {
  } catch (const std::bad_alloc&) {
  }
  return "Kartet kunne ikke lagres.";
}

}  // namespace tavo
