// The window class of the owner-painted controls: the hand cursor, no background brush, no
// icon; only a class with CS_DBLCLKS gets double-click messages.
#pragma once

#include "platform/ui/WndClass.h"

// Registers the class with that style into cs, adds WS_CHILD and clears the extended style.
void UseControlClass(CREATESTRUCT& cs, UINT classStyle);

// The class of the owner-painted child windows and tool tips (double clicks, arrow cursor, no
// background brush), registered by RegisterChildWndClass at start-up.
extern LPCTSTR g_ChildWndClass;
void RegisterChildWndClass();
