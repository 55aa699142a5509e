// The program's hardware object, in a file of its own so that only a program that uses it
// builds it: its construction loads the library and reads the device.
#include "device/Hardware.h"

CHardware theHardware;
