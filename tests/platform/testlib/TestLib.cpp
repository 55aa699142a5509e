// Exports looked up by name in the LoadLibrary tests.
extern "C" int KorvaneTestAdd(int a, int b) { return a + b; }
extern "C" const char* KorvaneTestName() { return "KorvaneTestLib"; }
