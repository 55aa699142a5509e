#include "app/KorvaneApp.h"

int main() { return KorvaneMain(); }
