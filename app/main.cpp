#include "app/KorvaneApp.h"
#include "imagereview/ImageReviewHooks.h"

// The review dialogs sit above the application library: the program fills their hooks itself.
int main()
{
  RegisterImageReviewHooks();
  return KorvaneMain();
}
