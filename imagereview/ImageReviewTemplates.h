// The three dialog templates of the eye-image review dialogs (128, 316, 317).
#pragma once

#include "platform/ui/Dialog.h"

extern const DialogTemplate g_ImageReviewTemplate128;
extern const DialogTemplate g_ImageReviewTemplate316;
extern const DialogTemplate g_ImageReviewTemplate317;
