#include "exam/Logo.h"

#include "settings/RunState.h"

#include <atomic>

namespace {

std::atomic<ScreenWidthSource> s_screenWidth{nullptr};

// Resource numbers for screens 1920, 1600 and any other width; only those two widths match.
struct Sizes {
  int w1920, w1600, other;
};

int Pick(const Sizes& ids)
{
  const ScreenWidthSource source = s_screenWidth.load();
  const int width = source ? source() : 0;
  return width == 1920 ? ids.w1920 : width == 1600 ? ids.w1600 : ids.other;
}

// A missing or broken resource leaves the logo empty; callers draw nothing then.
void Load(CBasicImage& image, int id) { image.LoadFromResource(id); }

}  // namespace

void SetLogoScreenWidthSource(ScreenWidthSource source) { s_screenWidth.store(source); }

CProductLogo::CProductLogo(BOOL variant)
{
  Load(*this, Pick(variant ? Sizes{142, 141, 140} : Sizes{139, 138, 137}));
}

CKorvaneLogo::CKorvaneLogo(BOOL variant)
{
  // The product name logo of the editions with topography differs from the others'.
  if (g_HasTopography)
    Load(*this, Pick(variant ? Sizes{148, 147, 146} : Sizes{145, 144, 143}));
  else
    Load(*this, Pick(variant ? Sizes{378, 383, 382} : Sizes{381, 380, 379}));
}

CHaldenLogo::CHaldenLogo(BOOL variant)
{
  Load(*this, Pick(variant ? Sizes{154, 153, 152} : Sizes{151, 150, 149}));
}

CLumoraLogo::CLumoraLogo(BOOL variant) { Load(*this, variant ? 156 : 155); }

CMerrinLogo::CMerrinLogo() { Load(*this, Pick(Sizes{159, 158, 157})); }
