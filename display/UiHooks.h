// The lower layers ask for a folder or a password through hooks; the application installs the
// dialogs of the user-interface layer behind them once at start-up.
#pragma once

void RegisterUiHooks();
