// The logos, each a picture compiled into the program, picked in the size that fits the screen.
// variant 1 is drawn for a white background (printing), 0 for the screen's dark one.
#pragma once

#include "exam/BasicImage.h"

// The screen width in pixels comes from the user-interface layer, which registers its source at
// start-up; without one every logo takes its smallest size.
using ScreenWidthSource = int (*)();
void SetLogoScreenWidthSource(ScreenWidthSource source);

class CProductLogo : public CBasicImage {
public:
  explicit CProductLogo(BOOL variant);
};

class CKorvaneLogo : public CBasicImage {
public:
  explicit CKorvaneLogo(BOOL variant);
};

class CHaldenLogo : public CBasicImage {
public:
  explicit CHaldenLogo(BOOL variant);
};

class CLumoraLogo : public CBasicImage {
public:
  explicit CLumoraLogo(BOOL variant);
};

class CMerrinLogo : public CBasicImage {
public:
  CMerrinLogo();
};
