/*
 * Looks up a control id's design name, first among the window's controls, then the menu items.
 */
#include "ui/Form.h"

namespace ui::form {

std::string Name(TControl control) {
  for (const TControlDesign& design : kControls)
    if (design.Control == control) return std::string(design.Name);
  for (const TMenu& menu : kMenuBar)
    for (const TMenuItem& item : menu.Items)
      if (item.Control == control) return std::string(item.Name);
  // None is in neither table, so it gives "control 0".
  return "control " + std::to_string(static_cast<int>(control));
}

}  // namespace ui::form
