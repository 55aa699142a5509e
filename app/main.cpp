#include "app/KorvaneApp.h"
#include "imagereview/ImageReviewHooks.h"
#include "settingsui/SettingsCommand.h"

// The review and settings dialogs sit above the application library: the program fills their
// hooks itself.
int main()
{
  RegisterImageReviewHooks();
  RegisterSettingsCommand();
  return KorvaneMain();
}
