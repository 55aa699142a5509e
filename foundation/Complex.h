// A complex number as the transforms and the optics code store it: real part, then imaginary.
#pragma once

class complex {
public:
  double re = 0.0;
  double im = 0.0;
};
static_assert(sizeof(complex) == 16);
