/*
 * Holds the shared edition value, zero until start-up sets it.
 */
#include "settings/DicomEdition.h"

int g_DicomEdition = 0;
