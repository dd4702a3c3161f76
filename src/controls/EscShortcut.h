// A window's Esc item ("Sair", "Cancela") and the drop-down lists in that window. While a list is
// open, Esc belongs to the list: the window's shortcut would otherwise close the whole window
// (a preview whose report took minutes to make, a lookup half filled in) where the operator only
// meant to close the list, as Esc does in every drop-down list.
#pragma once

class QAction;

namespace qelta::controls {

// From now on, Esc through `action`'s shortcut closes an open drop-down list (or pop-up menu)
// instead of triggering the action; with none open it triggers the action as before.
void givesEscToOpenLists(QAction* action);

} // namespace qelta::controls
